#pragma once

#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "model/runbuffers.h"

#include <string>

namespace qm {

// "AVISource(\"<file>\")".
std::string aviSourceLine(const std::string& file);

// The line that opens the pair's left (right) input itself with the import option's function:
// AVISource or DirectShowSource on `folderPrefix` + the input's bare name, or, for pictures,
// ImageSource on the absolute pattern (no prefix) with its numbers and the picture frame rate.
std::string leftInputLine(const ConversionOptions& options, const ClipPair& pair,
                          const std::string& folderPrefix);
std::string rightInputLine(const ConversionOptions& options, const ClipPair& pair,
                           const std::string& folderPrefix);

// The source lines: one line each to ScriptL, ScriptR, ScriptDeintL and ScriptDeintR, opening the
// pair's inputs (or the deinterlaced intermediates) by names that resolve from the folder each
// script ends up in.
void appendSourceLines(const ConversionOptions& options, ClipPair& pair, RunBuffers& run);

} // namespace qm
