#pragma once

#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "platform/hostfiles.h"

#include <string>
#include <vector>

namespace qm {

// The file name `name` with every left tag ("-l.", "_L.", "-left.", "_LEFT." ...) turned into a
// plain ".", matching case-sensitively; a "_$#." already in the name also becomes ".".
std::string removeLeftTags(const std::string& name);

// A numbered picture sequence as ImageSource reads it.
struct PictureRange {
  std::string pattern; // the last path with its digit run replaced by a printf-style field
  long long first = 0;
  long long last = 0;
};

// The sequence from the selected picture `firstPath` to `lastPath` (full paths). The digit run
// is the one nearest to the left of the last "."; a path without one, or whose number does not
// fit 32 bits, throws UserError "Cannot read the picture number of "<path>": '<digits>' is not a
// valid integer value". An unpadded numbering (a shorter run in the first path)
// gets the field "%d", any other "%0<N>d"; a "%" of the path itself is written "%%".
PictureRange picturePattern(const std::string& firstPath, const std::string& lastPath);

// The separated left and right files of an MVC clip, when both of one candidate pair exist.
struct MvcFiles {
  bool found = false;
  std::string leftFile;
  std::string rightFile;
  // When not found: the missing half of a candidate pair of which one file exists (the "-l"/"-r"
  // pair first), else the first file of the "_l"/"_r" pair.
  std::string missingFile;
};

// Looks beside `mvcFile` for <name>-l.avi and <name>-r.avi, then for <name>_l.avi and
// <name>_r.avi.
MvcFiles findMvcSeparated(const HostFiles& files, const std::string& mvcFile);

// Sets every name of `pair` from its LeftFile and RightFile: script paths, deinterlace and
// histogram names, RightRelDir, MainScriptPath, and the folder each view's lines end up in with
// the inputs' folders seen from there. When the two deinterlace intermediates would be one file
// (one-file input), the right ones are named "DI_<name>_R.avs" and "DI_<name>_R.avi".
void nameClipPair(const ConversionOptions& options, ClipPair& pair);

// Pictures import: the left pattern from the first and last of `leftSelection`, the right one
// from `rightSelection` for separate input, else the left one again. Throws UserError for a
// picture name without a number.
void setPicturePatterns(const ConversionOptions& options, ClipPair& pair,
                        const std::vector<std::string>& leftSelection,
                        const std::vector<std::string>& rightSelection);

} // namespace qm
