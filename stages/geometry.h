#pragma once

#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "model/runbuffers.h"

namespace qm {

// Aspect resize, split of stereo input, deinterlace-intermediate lines, mirrors, stacking, blur and
// final size. Fills ScriptDeintL and ScriptDeintR; the run writes them when deinterlacing is on.
// Only appends lines to the pair's buffers (and the run's); throws UserError for an option
// that does not parse.
void appendGeometry(const ConversionOptions& options, ClipPair& pair, RunBuffers& run);

} // namespace qm
