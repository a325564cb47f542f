#pragma once

#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "model/runbuffers.h"

namespace qm {

// The source lines: one line each to ScriptL, ScriptR, ScriptDeintL and ScriptDeintR, opening the
// pair's inputs (or the deinterlaced intermediates) by names that resolve from the folder each
// script ends up in.
void appendSourceLines(const ConversionOptions& options, ClipPair& pair, RunBuffers& run);

} // namespace qm
