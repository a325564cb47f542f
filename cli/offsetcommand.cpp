#include "cli/offsetcommand.h"

#include "platform/error.h"
#include "platform/nativetext.h"

#include <CLI/CLI.hpp>

#ifdef QUILLMERE_HAS_ANALYSIS
#include "analysis/offsetfinder.h"
#endif

#include <cstdio>
#include <ostream>

namespace qm {
namespace {

// Why a pair of one file is not searched.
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

#ifdef QUILLMERE_HAS_ANALYSIS
using analysis::OffsetFinding;

OffsetFinding find(const std::filesystem::path& left, const std::filesystem::path& right) {
  return analysis::findOffset(left.string(), right.string());
}

std::string findingText(const OffsetFinding& finding) {
  return std::string(finding.found ? "offset " + std::to_string(finding.frames) : "no offset") +
         " (" + analysis::methodName(finding.method) + ", confidence " +
         confidenceText(finding.confidence) + ")";
}
#else
// This build reads no media: every search ends here.
[[noreturn]] void noAnalysis() {
  throw UserError("This build of quillmere-cli cannot read video files, so it cannot find "
                  "offsets: give the offset as a number.");
}
#endif

} // namespace

CLI::App* addOffsetCommand(CLI::App& app, OffsetArguments& args) {
  auto* command = app.add_subcommand(
      "offset", "Find the time shift of the right clip of each pair against its left clip, as "
                "the Offset box takes it, from their sound or else their pictures.");
  command->add_option("--left", args.left, "The left clip of each pair")->required();
  command->add_option("--right", args.right, "The right clip of each pair, in the same order");
  return command;
}

int runOffsetCommand(const OffsetArguments& args, std::ostream& out, std::ostream& err) {
  if (args.right.empty()) {
    err << oneFileMessage(args.left.front()) << "\n";
    return 2;
  }
  if (args.left.size() != args.right.size()) {
    err << "offset pairs the left and right clips in their order and needs as many of each, but "
        << args.left.size() << " left and " << args.right.size() << " right were given.\n";
    return 2;
  }
#ifdef QUILLMERE_HAS_ANALYSIS
  int status = 0;
  for (std::size_t i = 0; i < args.left.size(); ++i) {
    const OffsetFinding finding = find(hostPathOf(args.left[i]), hostPathOf(args.right[i]));
    out << (finding.found ? std::to_string(finding.frames) : std::string("not found")) << "\t"
        << confidenceText(finding.confidence) << "\t" << analysis::methodName(finding.method)
        << "\t" << args.left[i] << "\t" << args.right[i] << "\n"
        << std::flush;
    if (!finding.found) {
      err << "Pair " << i + 1 << ": the offset of \"" << args.right[i] << "\" against \""
          << args.left[i] << "\" was not found.\n";
      status = 1;
    }
  }
  return status;
#else
  (void)out;
  noAnalysis();
#endif
}

std::function<std::string(const ClipPair&)>
autoPairOffsets(const DriveMap& map, std::optional<std::string> fallback, std::ostream& err) {
  return [map, fallback = std::move(fallback), &err](const ClipPair& pair) -> std::string {
    const std::string pairName = "pair " + std::to_string(pair.Number) + " (\"" + pair.LeftFile +
                                 "\" and \"" + pair.RightFile + "\")";
    if (pair.LeftFile == pair.RightFile) {
      throw UserError("--offset auto: " + oneFileMessage(pair.LeftFile) +
                      " Give --offset a number.");
    }
#ifdef QUILLMERE_HAS_ANALYSIS
    const auto left = map.toHost(pair.LeftFile);
    const auto right = map.toHost(pair.RightFile);
    if (!left || !right) {
      throw UserError("--offset auto: no drive holds the files of " + pairName + ".");
    }
    const OffsetFinding finding = find(*left, *right);
    err << "Pair " << pair.Number << ": " << findingText(finding);
    if (finding.found) {
      err << "\n";
      return std::to_string(finding.frames);
    }
    if (fallback) {
      err << "; the fallback " << *fallback << " is used.\n";
      return *fallback;
    }
    err << "\n";
    throw UserError("--offset auto: the offset of " + pairName +
                    " was not found. Nothing was written. Give --offset-fallback N to use N "
                    "where no offset is found, or give --offset a number.");
#else
    (void)map;
    (void)err;
    (void)pairName;
    noAnalysis();
#endif
  };
}

} // namespace qm
