#pragma once

#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "model/runbuffers.h"

#include <string>

namespace qm {

// Records the pair's ffmpeg calls in run.FfmpegCalls (called only when run.BatWanted): the main
// script, and for separate output also the right script, each as one encoding call or, with the
// Deshaker on for separate and mono output, as an analysis and an encoding call of its pass
// scripts. Each encoded file lands in the folder of the pair's main script.
void appendFfmpegLines(const ConversionOptions& options, const ClipPair& pair, RunBuffers& run);

// Fills run.FfmpegLines with the recorded calls and run.BatLines with the whole batch file: the
// header, the histogram pass when colour matching is on, then FfmpegLines. Every name is written
// as seen from the batch file's folder, with each "%" doubled.
void buildBatchFile(const ConversionOptions& options, const ClipPair& last, RunBuffers& run);

// Where the batch file goes: the last pair's main script with the extension ".bat".
std::string batchFilePath(const ClipPair& last);

// Where the histogram script goes: the last pair's Hist_ name with the extension ".avs", in the
// folder of its left file.
std::string histogramScriptPath(const ClipPair& last);

} // namespace qm
