#include "analysis/pairoffset.h"

#include "model/optionitems.h"
#include "platform/error.h"

#include <algorithm>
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

std::optional<std::pair<long long, long long>> pairFrameCounts(const ConversionOptions& options,
                                                               const ClipPair& pair,
                                                               const DriveMap& map,
                                                               long long atMost) {
  const auto count = [atMost](const MediaSource& clip) {
    if (clip.sequence) {
      return std::min(clip.sequence->last - clip.sequence->first + 1, atMost);
    }
    return countFrames(clip, atMost);
  };
  try {
    const PreviewPair clips = pairClips(options, pair, map);
    const long long left = count(clips.left);
    return std::pair(left, clips.right.path.empty() ? left : count(clips.right));
  } catch (const UserError&) {
    // What cannot be read here may still open in AviSynth: the scripts say nothing of it.
    return std::nullopt;
  }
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

std::string strengthText(const OffsetFinding& finding, const OffsetSearch& search) {
  if (!finding.found) {
    return "not found";
  }
  return finding.confidence >= search.strongConfidence ? "strong" : "weak";
}

std::string confidenceMeaning(const OffsetFinding& finding, const OffsetSearch& search) {
  const std::string least = confidenceText(search.minConfidence);
  const std::string strong = confidenceText(search.strongConfidence);
  return "Confidence " + confidenceText(finding.confidence) +
         ": how far the best match stands out from the next best (below " + least +
         ": not found, " + least + " to " + strong + ": weak, " + strong + " and above: strong).";
}

namespace {

// Why `attempt` failed, after "the sound: " or "the motion of the pictures: ".
std::string missText(const OffsetAttempt& attempt) {
  const bool sound = attempt.method == OffsetMethod::Sound;
  const std::string confidence = " (confidence " + confidenceText(attempt.confidence) + ")";
  switch (attempt.miss) {
  case OffsetMiss::None:
    return "found" + confidence;
  case OffsetMiss::NotBoth:
    return sound ? "not both clips have sound" : "not both clips have pictures";
  case OffsetMiss::TooShort:
    return "too short to compare";
  case OffsetMiss::Still:
    return sound ? "one clip is silent" : "no motion, the pictures of one clip hardly change";
  case OffsetMiss::NoClearPeak:
    return "no clear peak, no shift matches clearly better than the others" + confidence;
  case OffsetMiss::Repeating:
    return std::string(sound ? "repeating sound" : "repeating motion") +
           ", several shifts match alike" + confidence;
  case OffsetMiss::ShortOverlap:
    return "the best match overlaps less than half of the shorter clip and is too weak for "
           "that" +
           confidence;
  }
  return "not found" + confidence;
}

} // namespace

std::string notFoundReasons(const OffsetFinding& finding) {
  std::string text;
  for (const OffsetAttempt& attempt : finding.attempts) {
    text += text.empty() ? "Tried " : "; then ";
    text += attempt.method == OffsetMethod::Sound ? "the sound: " : "the motion of the pictures: ";
    text += missText(attempt);
  }
  if (text.empty()) {
    return "No method could be tried (confidence " + confidenceText(finding.confidence) + ").";
  }
  return text + ".";
}

std::string findingText(const OffsetFinding& finding) {
  if (!finding.found) {
    return "no offset: " + notFoundReasons(finding);
  }
  return "offset " + std::to_string(finding.frames) + " (" + methodName(finding.method) +
         ", confidence " + confidenceText(finding.confidence) + ", " + strengthText(finding) + ")";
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
  throw UserError(rules.origin + ": the offset of " + pairName + " was not found. " +
                  notFoundReasons(finding) + " Nothing was written. " + rules.remedy + " " +
                  kClapHint);
}

} // namespace qm::analysis
