#pragma once

#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "model/runbuffers.h"

namespace qm {

// Appends the pair's ffmpeg command lines to run.FfmpegLines (called only when run.BatWanted).
void appendFfmpegLines(const ConversionOptions& options, const ClipPair& pair, RunBuffers& run);

} // namespace qm
