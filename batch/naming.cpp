/*
 * Derives the names a run uses for one clip pair. It works out the script, deinterlace and
 * histogram paths, the folder each view's lines end up in and the inputs' folders seen from there,
 * the printf-style patterns and number ranges of picture sequences, and the separated halves of an
 * MVC clip. nameClipPair and setPicturePatterns fill a ClipPair from its LeftFile, RightFile and
 * the options, while picturePattern and removeLeftTags work from strings alone. Only
 * findMvcSeparated asks HostFiles whether files exist.
 */
#include "batch/naming.h"

#include "model/optionitems.h"

#include "platform/error.h"
#include "platform/strictint.h"
#include "platform/winpath.h"
#include "stages/viewsource.h"

#include <array>

namespace qm {
namespace {

using winpath::Folder;
using winpath::Name;
using winpath::NoExt;
using winpath::WithExt;

// Each tag first becomes this marker, whose character before the "." is no letter, so a replaced
// tag cannot join the text in front of it into a later tag of the list; only at the end does the
// marker become ".".
constexpr const char* kTagMarker = "_$#.";

// Builds the result in a new string and searches on after each replacement, so text that `to` put
// in is never searched again: "%" to "%%" over "a%b" gives "a%%b" once.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  std::string result;
  result.reserve(text.size());
  std::size_t start = 0;
  for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, start)) {
    result.append(text, start, pos - start);
    result += to;
    start = pos + from.size();
  }
  result.append(text, start, std::string::npos);
  text = std::move(result);
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The digit run nearest to the left of the last "." of `path`: [begin, end). Empty when there
// is no "." or no digit before it.
struct DigitRun {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Steps left from the last "." over any non-digits, then over the digits: "img010b.png" gives the
// run "010", and a path with no digit left of the dot gives {0, 0]. The scan goes on past a "\\",
// so a file name without digits takes the run of its folder name.
DigitRun digitRun(const std::string& path) {
  const auto dot = path.rfind('.');
  if (dot == std::string::npos) {
    return {};
  }
  std::size_t end = dot;
  while (end > 0 && !isDigit(path[end - 1])) {
    --end;
  }
  std::size_t begin = end;
  while (begin > 0 && isDigit(path[begin - 1])) {
    --begin;
  }
  return {begin, end};
}

std::string escapePercent(std::string text) {
  replaceAll(text, "%", "%%");
  return text;
}

long long runValue(const std::string& path, const DigitRun& run) {
  try {
    return parseStrictInt(path.substr(run.begin, run.end - run.begin));
  } catch (const UserError& e) {
    throw UserError("Cannot read the picture number of \"" + path + "\": " + e.what());
  }
}

} // namespace

std::string removeLeftTags(const std::string& name) {
  static const std::array<const char*, 10> kTags{"-l.",    "-L.",    "_l.",    "_L.",    "-left.",
                                                 "-Left.", "-LEFT.", "_left.", "_Left.", "_LEFT."};
  std::string result = name;
  // Turning each tag straight into "." would chain: "clip-left_l.avi" would become "clip-left.avi"
  // by "_l." and then "clip.avi" by "-left."; with the marker the result stays "clip-left.avi".
  for (const char* tag : kTags) {
    replaceAll(result, tag, kTagMarker);
  }
  replaceAll(result, kTagMarker, ".");
  return result;
}

// For example, "img9.png" to "img10.png" gives 9, 10 and "img%d.png", and "img001.png" to
// "img120.png" gives 1, 120 and "img%03d.png". The pattern is cut from the last path, so
// "img0100.png" to "img99.png" gets the last run's width, "%02d".
PictureRange picturePattern(const std::string& firstPath, const std::string& lastPath) {
  const DigitRun firstRun = digitRun(firstPath);
  const DigitRun lastRun = digitRun(lastPath);
  PictureRange range;
  range.first = runValue(firstPath, firstRun);
  range.last = runValue(lastPath, lastRun);
  const std::size_t firstDigits = firstRun.end - firstRun.begin;
  const std::size_t lastDigits = lastRun.end - lastRun.begin;
  // img9 .. img10 is an unpadded numbering: "%02d" would look for img09.
  const std::string field =
      firstDigits < lastDigits ? "%d" : "%0" + std::to_string(lastDigits) + "d";
  // ImageSource formats the pattern printf-style, so a "%" of the path itself must be doubled.
  range.pattern = escapePercent(lastPath.substr(0, lastRun.begin)) + field +
                  escapePercent(lastPath.substr(lastRun.end));
  return range;
}

MvcFiles findMvcSeparated(const HostFiles& files, const std::string& mvcFile) {
  const std::string folder = Folder(mvcFile);
  const std::string name = Name(mvcFile);
  struct Candidate {
    std::string left;
    std::string right;
    bool hasLeft;
    bool hasRight;
  };
  std::array<Candidate, 2> candidates;
  const std::array<std::pair<const char*, const char*>, 2> kSuffixes{
      {{"-l.avi", "-r.avi"}, {"_l.avi", "_r.avi"}}};
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    auto& c = candidates[i];
    c.left = folder + WithExt(name, kSuffixes[i].first);
    c.right = folder + WithExt(name, kSuffixes[i].second);
    c.hasLeft = files.exists(c.left);
    c.hasRight = files.exists(c.right);
    if (c.hasLeft && c.hasRight) {
      return {true, c.left, c.right, {}};
    }
  }
  // For example, with only <name>_r.avi beside the clip, the "-l" pair has neither file and the
  // "_l" pair reports its left file, <name>_l.avi.
  MvcFiles missing;
  missing.missingFile = candidates[1].left;
  for (const auto& c : candidates) {
    if (c.hasLeft || c.hasRight) {
      missing.missingFile = c.hasLeft ? c.right : c.left;
      break;
    }
  }
  return missing;
}

// Mono keeps LeftFile itself, tags and all, as the stem; the other layouts strip the left tag from
// the file name, so "C:\\v\\clip_L.mp4" gives the stem "C:\\v\\clip.mp4" and both views' scripts
// share one tagless base.
void nameClipPair(const ConversionOptions& options, ClipPair& pair) {
  const int output = options.RadioGroup_Output_Format;
  const bool mono = output == kOutputMono;
  const std::string leftFolder = Folder(pair.LeftFile);
  const std::string rightFolder = Folder(pair.RightFile);

  pair.LeftFileName = Name(pair.LeftFile);
  pair.RightFileName = Name(pair.RightFile);
  // Only the file name loses its tag: a tag in a folder name would point at a folder that
  // usually does not exist.
  pair.OutputStem = mono ? pair.LeftFile : leftFolder + removeLeftTags(pair.LeftFileName);
  const std::string base = WithExt(options.FilePrefix + Name(pair.OutputStem), "");
  const std::string stemFolder = Folder(pair.OutputStem);
  // Separate and mono scripts lie beside each input, while the side-by-side and over-under ones
  // lie in the stem's folder, which is the left input's folder in every layout.
  pair.ScriptPathL = leftFolder + base + (mono ? ".avs" : "_L.avs");
  pair.ScriptPathR = rightFolder + base + (mono ? ".avs" : "_R.avs");
  pair.ScriptPathLR = stemFolder + base + "_LR.avs";
  pair.ScriptPathOU = stemFolder + base + "_OU.avs";

  pair.DeintScriptNameL = "DI_" + NoExt(pair.LeftFileName) + ".avs";
  pair.DeintClipL = "DI_" + NoExt(pair.LeftFileName) + ".avi";
  pair.DeintScriptNameR = "DI_" + NoExt(pair.RightFileName) + ".avs";
  pair.DeintClipR = "DI_" + NoExt(pair.RightFileName) + ".avi";
  if (winpath::SamePath(leftFolder + pair.DeintScriptNameL, rightFolder + pair.DeintScriptNameR)) {
    // One file for both views: the two intermediates (and their AVI outputs) must not collide.
    pair.DeintScriptNameR = "DI_" + NoExt(pair.RightFileName) + "_R.avs";
    pair.DeintClipR = "DI_" + NoExt(pair.RightFileName) + "_R.avi";
  }
  pair.DeintScriptPathL = leftFolder + pair.DeintScriptNameL;
  pair.DeintScriptPathR = rightFolder + pair.DeintScriptNameR;
  pair.HistFileL = WithExt("Hist_" + pair.LeftFileName, ".txt");
  pair.HistFileR = WithExt("Hist_" + pair.RightFileName, ".txt");
  if (splitsOneFile(options, pair)) {
    // Both views are halves of one file: one histogram per half, or matching compares the frame
    // with itself.
    pair.HistFileL = "Hist_" + NoExt(pair.LeftFileName) + "_L.txt";
    pair.HistFileR = "Hist_" + NoExt(pair.RightFileName) + "_R.txt";
  }
  pair.RightRelDir = winpath::RelativeFolder(leftFolder, rightFolder);

  // AviSynth resolves a relative name from the folder of the script that holds it, so each
  // view's names are written as seen from the file its lines finally go to.
  switch (output) {
  case kOutputSideBySide:
  case kOutputOverUnder:
    pair.ViewFolderL = Folder(output == kOutputSideBySide ? pair.ScriptPathLR : pair.ScriptPathOU);
    pair.ViewFolderR = pair.ViewFolderL;
    break;
  case kOutputMono:
    pair.ViewFolderL = Folder(pair.ScriptPathL);
    pair.ViewFolderR = pair.ViewFolderL;
    break;
  // Separate output: with Reverse L-R the left view's lines go into the right script and the right
  // view's into the left one, so each view's folder is that of the script it lands in.
  default:
    pair.ViewFolderL = Folder(options.CheckBox_Reverse_LR ? pair.ScriptPathR : pair.ScriptPathL);
    pair.ViewFolderR = Folder(options.CheckBox_Reverse_LR ? pair.ScriptPathL : pair.ScriptPathR);
    break;
  }
  pair.LeftDirFromViewL = winpath::RelativeFolder(pair.ViewFolderL, leftFolder);
  pair.RightDirFromViewR = winpath::RelativeFolder(pair.ViewFolderR, rightFolder);

  // Separate and mono output both count ScriptPathL as the main script.
  pair.MainScriptPath = output == kOutputSideBySide  ? pair.ScriptPathLR
                        : output == kOutputOverUnder ? pair.ScriptPathOU
                                                     : pair.ScriptPathL;
}

void setPicturePatterns(const ConversionOptions& options, ClipPair& pair,
                        const std::vector<std::string>& leftSelection,
                        const std::vector<std::string>& rightSelection) {
  const bool separate = options.RadioGroup_Input_Format == kInputSeparate;
  // The check comes before front() and back(), which need a non-empty selection. For one-file
  // input an empty right selection passes, since the right view reuses the left sequence.
  if (leftSelection.empty() || (separate && rightSelection.empty())) {
    throw UserError("No picture is selected.");
  }
  const PictureRange left = picturePattern(leftSelection.front(), leftSelection.back());
  const PictureRange right =
      separate ? picturePattern(rightSelection.front(), rightSelection.back()) : left;
  pair.PicturePatternL = left.pattern;
  pair.FirstPictureL = left.first;
  pair.LastPictureL = left.last;
  pair.PicturePatternR = right.pattern;
  pair.FirstPictureR = right.first;
  pair.LastPictureR = right.last;
}

} // namespace qm
