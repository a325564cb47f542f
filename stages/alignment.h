#pragma once

#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "model/runbuffers.h"

namespace qm {

// Clip alignment: time-shift between the views, the pair's histogram block, colour match, audio cut
// and field lines. Only appends lines to the pair's buffers (and the run's); throws UserError for
// an option that does not parse.
void appendAlignment(const ConversionOptions& options, ClipPair& pair, RunBuffers& run);

} // namespace qm
