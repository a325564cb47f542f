#include "cli/offsetcommand.h"

#include "cli/exitstatus.h"
#include "platform/error.h"
#include "platform/nativetext.h"

#include <CLI/CLI.hpp>

#ifdef QUILLMERE_HAS_ANALYSIS
#include "analysis/pairoffset.h"
#endif

#include <ostream>

namespace qm {
namespace {

#ifdef QUILLMERE_HAS_ANALYSIS
using analysis::confidenceText;
using analysis::OffsetFinding;
#else
// This build reads no media: every search ends here.
[[noreturn]] void noAnalysis() {
  throw UserError("This build of quillmere-cli cannot read video files, so it cannot find "
                  "offsets: give the offset as a number.");
}
#endif

// How `offset` ends, in the words of its help.
struct OffsetStatus {
  ExitStatus status;
  const char* meaning;
};
constexpr OffsetStatus kOffsetStatuses[] = {
    {ExitStatus::Done, "Every offset was found."},
    {ExitStatus::Failed, "An offset was not found, or a clip could not be read."},
    {ExitStatus::Usage, "A usage error: no --right, unequal counts of left and right clips, an "
                        "unknown option."},
};

} // namespace

std::string offsetStatusEpilogue() {
  std::string text = "Exit status:\n";
  for (const OffsetStatus& row : kOffsetStatuses) {
    text += "  " + std::to_string(exitCode(row.status)) + "  " + row.meaning + "\n";
  }
  return text + "More: man quillmere-cli, THE OFFSET COMMAND";
}

CLI::App* addOffsetCommand(CLI::App& app, OffsetArguments& args) {
  auto* command = app.add_subcommand(
      "offset", "Find the time shift of the right clip of each pair against its left clip, as "
                "the Offset box takes it, from their sound or else their pictures.");
  command->add_option("--left", args.left, "The left clip of each pair")->required();
  command->add_option("--right", args.right, "The right clip of each pair, in the same order");
  command->footer(offsetStatusEpilogue());
  return command;
}

int runOffsetCommand(const OffsetArguments& args, std::ostream& out, std::ostream& err) {
#ifdef QUILLMERE_HAS_ANALYSIS
  if (args.right.empty()) {
    err << "offset: --right is missing: give the right clip of each pair, in the order of "
           "--left. (One file that holds both views, side-by-side or over-under, has no offset "
           "to find.)\n";
    return exitCode(ExitStatus::Usage);
  }
  if (args.left.size() != args.right.size()) {
    err << "offset pairs the left and right clips in their order and needs as many of each, but "
        << args.left.size() << " left and " << args.right.size() << " right were given.\n";
    return exitCode(ExitStatus::Usage);
  }
  ExitStatus status = ExitStatus::Done;
  for (std::size_t i = 0; i < args.left.size(); ++i) {
    const OffsetFinding finding =
        analysis::findOffset(hostPathOf(args.left[i]).string(), hostPathOf(args.right[i]).string());
    out << (finding.found ? std::to_string(finding.frames) : std::string("not found")) << "\t"
        << confidenceText(finding.confidence) << "\t" << analysis::methodName(finding.method)
        << "\t" << args.left[i] << "\t" << args.right[i] << "\n"
        << std::flush;
    if (!finding.found) {
      err << "Pair " << i + 1 << ": the offset of \"" << args.right[i] << "\" against \""
          << args.left[i] << "\" was not found. " << analysis::notFoundReasons(finding)
          << " Give convert --offset N, or --offset auto with --offset-fallback N for such "
             "pairs, or type the offset into the window's Offset box. "
          << analysis::kClapHint << "\n";
      status = ExitStatus::Failed;
    }
  }
  return exitCode(status);
#else
  (void)args;
  (void)out;
  (void)err;
  noAnalysis();
#endif
}

std::function<std::string(const ClipPair&)> autoPairOffsets(const ConversionOptions& options,
                                                            const DriveMap& map,
                                                            std::optional<std::string> fallback,
                                                            std::ostream& err) {
#ifdef QUILLMERE_HAS_ANALYSIS
  analysis::PairOffsetRules rules{"--offset auto", std::move(fallback),
                                  "Give --offset-fallback N to use N where no offset is found, "
                                  "or give --offset a number."};
  return [options, map, rules = std::move(rules), &err](const ClipPair& pair) {
    return analysis::pairOffsetText(
        options, pair, map, rules,
        [](const analysis::MediaSource& left, const analysis::MediaSource& right) {
          return analysis::findOffset(left, right);
        },
        [&](const OffsetFinding& finding) {
          err << "Pair " << pair.Number << ": " << analysis::findingText(finding);
          if (!finding.found && rules.fallback) {
            err << "; the fallback " << *rules.fallback << " is used";
          }
          err << ".\n";
        });
  };
#else
  (void)options;
  (void)map;
  (void)fallback;
  (void)err;
  return [](const ClipPair&) -> std::string { noAnalysis(); };
#endif
}

std::function<std::optional<std::pair<long long, long long>>(const ClipPair&, long long)>
pairFrameCounter(const ConversionOptions& options, const DriveMap& map) {
#ifdef QUILLMERE_HAS_ANALYSIS
  return [options, map](const ClipPair& pair, long long atMost) {
    return analysis::pairFrameCounts(options, pair, map, atMost);
  };
#else
  (void)options;
  (void)map;
  return {};
#endif
}

} // namespace qm
