#pragma once

#include "model/clippair.h"
#include "model/conversionoptions.h"

#include <string>

namespace qm {

// One of the two views of a pair.
enum class View { Left, Right };

// The call that opens the input file of `view` itself with the chosen import function, its name
// written as `folderPrefix` followed by the file name. Pictures use their absolute pattern and
// ignore `folderPrefix`.
std::string inputSourceLine(const ConversionOptions& options, const ClipPair& pair, View view,
                            const std::string& folderPrefix);

// The call that opens the clip the view's script works on: the deinterlaced intermediate AVI when
// deinterlacing is on, otherwise the input itself (see inputSourceLine).
std::string viewSourceLine(const ConversionOptions& options, const ClipPair& pair, View view,
                           const std::string& folderPrefix);

// The folder of the clip viewSourceLine opens for `view`.
std::string viewClipFolder(const ConversionOptions& options, const ClipPair& pair, View view);

// True when the pair's clips carry sound: picture sequences have none, and neither have the
// intermediates VirtualDub makes from them.
bool hasSound(const ConversionOptions& options);

// True when both views of `pair` are halves of one file: side-by-side or over-under input whose
// left and right file are the same.
bool splitsOneFile(const ConversionOptions& options, const ClipPair& pair);

} // namespace qm
