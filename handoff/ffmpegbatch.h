#pragma once

#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "model/runbuffers.h"

#include <string>
#include <vector>

namespace qm {

// Records the pair's ffmpeg calls in run.FfmpegCalls (called only when run.BatWanted): the main
// script, and for separate output also the right script, each as one encoding call or, with the
// Deshaker on for separate and mono output, as an analysis and an encoding call of its pass
// scripts. Each encoded file lands in the folder of the pair's main script.
void appendFfmpegLines(const ConversionOptions& options, const ClipPair& pair, RunBuffers& run);

// Fills run.FfmpegLines with the recorded calls and run.BatLines with the whole batch file: the
// header, the histogram pass when colour matching is on, then the lines of FfmpegLines (moved).
// Every name is written as seen from the batch file's folder, with each "%" doubled.
void buildBatchFile(const ConversionOptions& options, const ClipPair& last, RunBuffers& run);

// Checks, before any file is written, that the texts of the options that go into the batch file
// (the ffmpeg program, the encoder parameters, the output extension, the file prefix) can be
// written in code page `codePage`, in which the command interpreter reads it. Throws UserError
// naming the setting.
void checkBatchOptions(const ConversionOptions& options, int codePage);

// The same for the names the batch file takes from the selected files `left` and `right`: each
// file's name and the folder of a right file as seen from its left file's folder. Throws
// UserError naming the file.
void checkBatchNames(const std::vector<std::string>& left, const std::vector<std::string>& right,
                     int codePage);

// The most characters the Windows command interpreter reads in one line of a batch file.
constexpr std::size_t kMaxBatchLine = 8191;

// The text of the batch file `batchFile` as the command interpreter must read it: the lines of
// run.BatLines (taken from there) in code page run.BatchCodePage, each ending in CR LF. Throws
// UserError naming `batchFile` and the line when a character has no form there, else the length
// of the first line longer than kMaxBatchLine.
std::string batchFileText(RunBuffers& run, const std::string& batchFile);

// Where the batch file goes: the last pair's main script with the extension ".bat".
std::string batchFilePath(const ClipPair& last);

// Where the histogram script goes: the last pair's Hist_ name with the extension ".avs", in the
// folder of its left file.
std::string histogramScriptPath(const ClipPair& last);

// The program the batch file's lines call: the location of ffmpeg, or "ffmpeg.exe" when none.
std::string ffmpegProgram(const ConversionOptions& options);

// The arguments that the batch-file line of `call` hands to ffmpeg (the program itself left
// out), run in `batchFolder`: the names as that line holds them, the parameters as the command
// interpreter reads them and the C runtime then splits them (see readBatchText). Throws UserError
// naming the parameters and what in them the command interpreter reads as more than arguments
// ("&", "|", "<", ">" outside double quotes, environment variables, the batch file's arguments,
// quotes left open) or what programs read differently.
std::vector<std::string> ffmpegCallArguments(const ConversionOptions& options,
                                             const std::string& batchFolder,
                                             const EncoderCall& call);

} // namespace qm
