#pragma once

#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "model/runbuffers.h"

namespace qm {

// Frame blending and time-lapse lines for both views.
// Only appends lines to the pair's buffers (and the run's); throws UserError for an option
// that does not parse.
void appendBlending(const ConversionOptions& options, ClipPair& pair, RunBuffers& run);

} // namespace qm
