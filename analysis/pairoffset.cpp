#include "analysis/pairoffset.h"

#include "platform/error.h"

#include <cstdio>

namespace qm::analysis {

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

std::string pairOffsetText(const ClipPair& pair, const DriveMap& map, const PairOffsetRules& rules,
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
  const OffsetFinding finding = search(left->string(), right->string());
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
