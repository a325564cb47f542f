#pragma once

#include "model/conversionoptions.h"
#include "platform/hostfiles.h"

#include <string>
#include <vector>

namespace qm {

// One line that says what the next "Convert files" over `options` writes and starts: the pairs,
// the scripts of the output layout, the batch file, the job lists, what is started. `left` and
// `right` are the files chosen for it as Windows paths; while none are chosen, the line says
// what is written for each pair.
std::string nextConvertSummary(const ConversionOptions& options,
                               const std::vector<std::string>& left,
                               const std::vector<std::string>& right);

// One line that names the ffmpeg.exe the batch file calls and the VirtualDub.exe the job lists
// are for, each marked "(missing)" when `files` finds no file there.
std::string chosenToolsLine(const ConversionOptions& options, const HostFiles& files);

} // namespace qm
