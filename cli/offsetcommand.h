#pragma once

#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "platform/drivemap.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace CLI {
class App;
}

namespace qm {

// The arguments of `quillmere-cli offset`: the clips of each pair, as the system names them.
struct OffsetArguments {
  std::vector<std::string> left;
  std::vector<std::string> right;
};

// The epilogue of `offset --help`: its own exit statuses.
std::string offsetStatusEpilogue();

// Adds the `offset` command to `app`; its arguments land in `args`.
CLI::App* addOffsetCommand(CLI::App& app, OffsetArguments& args);

// Runs `offset`: for each pair, in order, one line on `out`: the offset (or "not found"), the
// confidence, the method and the two files, separated by tabs. Returns 0 when every offset was
// found, 1 when one was not or a file could not be read (the message on `err`), 2 for a usage
// error (unequal counts, no --right).
int runOffsetCommand(const OffsetArguments& args, std::ostream& out, std::ostream& err);

// The pairs' own offsets of `convert --offset auto`, for RunServices::pairOffset: found for each
// pair from the clips its source lines open under `options` (files or picture sequences, host
// paths through `map`) and reported on `err`. A pair whose offset is not found gets `fallback`;
// without one it stops the run with a UserError naming the pair, as does a pair of one file
// (side-by-side or over-under input), which has no offset to find.
std::function<std::string(const ClipPair&)> autoPairOffsets(const ConversionOptions& options,
                                                            const DriveMap& map,
                                                            std::optional<std::string> fallback,
                                                            std::ostream& err);

// The frame counts of a pair's clips for RunServices::pairFrameCounts, read under `options`
// (host paths through `map`); empty in a build that reads no media.
std::function<std::optional<std::pair<long long, long long>>(const ClipPair&, long long)>
pairFrameCounter(const ConversionOptions& options, const DriveMap& map);

} // namespace qm
