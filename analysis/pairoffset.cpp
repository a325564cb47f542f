#include "analysis/pairoffset.h"

#include "model/optionitems.h"
#include "platform/error.h"

#include <charconv>
#include <cstdio>

namespace qm::analysis {
namespace {

// The picture frame rate `text` as a number; AviSynth reads it as a literal of its script.
double pictureFrameRate(const std::string& text) {
  double rate = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, rate, std::chars_format::fixed);
  if (text.empty() || error != std::errc() || stop != end || !(rate > 0)) {
    throw UserError("The frame rate of imported pictures, '" + text +
                    "', is no decimal number above 0 (such as 25 or 23.976): the pictures' "
                    "offset and preview are counted in it.");
  }
  return rate;
}

// The host path of the Windows path `file`.
std::string hostPath(const DriveMap& map, const std::string& file) {
  const auto host = map.toHost(file);
  if (!host) {
    throw UserError("No drive holds \"" + file + "\".");
  }
  return host->string();
}

} // namespace

PreviewPair pairClips(const ConversionOptions& options, const ClipPair& pair, const DriveMap& map) {
  const bool pictures = options.RadioGroup_Import_Options == kImportPictures;
  const auto clip = [&](const std::string& file, const std::string& pattern, long long first,
                        long long last) {
    if (!pictures) {
      return MediaSource(hostPath(map, file));
    }
    MediaSource sequence(hostPath(map, pattern));
    sequence.sequence =
        MediaSource::Sequence{first, last, pictureFrameRate(options.Edit_import_picture_FR)};
    return sequence;
  };
  PreviewPair clips;
  clips.left = clip(pair.LeftFile, pair.PicturePatternL, pair.FirstPictureL, pair.LastPictureL);
  // One file of side-by-side or over-under input holds both views.
  if (options.RadioGroup_Input_Format == kInputSeparate || pair.RightFile != pair.LeftFile) {
    clips.right = clip(pair.RightFile, pair.PicturePatternR, pair.FirstPictureR, pair.LastPictureR);
  }
  return clips;
}

std::string oneFileMessage(const std::string& file) {
  return "\"" + file +
         "\" holds both views in one file (side-by-side or over-under input): it has one sound "
         "track, so there is no offset to find.";
}

std::string confidenceText(double confidence) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", confidence);
  return text;
}

std::string findingText(const OffsetFinding& finding) {
  return std::string(finding.found ? "offset " + std::to_string(finding.frames) : "no offset") +
         " (" + methodName(finding.method) + ", confidence " + confidenceText(finding.confidence) +
         ")";
}

std::string pairOffsetText(const ConversionOptions& options, const ClipPair& pair,
                           const DriveMap& map, const PairOffsetRules& rules,
                           const OffsetSearchFunction& search,
                           const std::function<void(const OffsetFinding&)>& report) {
  const std::string pairName = "pair " + std::to_string(pair.Number) + " (\"" + pair.LeftFile +
                               "\" and \"" + pair.RightFile + "\")";
  if (pair.LeftFile == pair.RightFile) {
    throw UserError(rules.origin + ": " + oneFileMessage(pair.LeftFile));
  }
  const auto left = map.toHost(pair.LeftFile);
  const auto right = map.toHost(pair.RightFile);
  if (!left || !right) {
    throw UserError(rules.origin + ": no drive holds the files of " + pairName + ".");
  }
  const PreviewPair clips = pairClips(options, pair, map);
  const OffsetFinding finding = search(clips.left, clips.right);
  if (report) {
    report(finding);
  }
  if (finding.found) {
    return std::to_string(finding.frames);
  }
  if (rules.fallback) {
    return *rules.fallback;
  }
  throw UserError(rules.origin + ": the offset of " + pairName + " was not found (confidence " +
                  confidenceText(finding.confidence) + "). Nothing was written. " + rules.remedy);
}

} // namespace qm::analysis
