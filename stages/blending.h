#pragma once

#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "model/runbuffers.h"

namespace qm {

// Frame blending and time-lapse lines for both views. A view script that takes the other view's
// sound and does not follow that view's lines opens the other view itself. Only appends lines to
// the pair's buffers; throws UserError for an option that does not parse.
void appendBlending(const ConversionOptions& options, ClipPair& pair, RunBuffers& run);

} // namespace qm
