#pragma once

#include "analysis/offsetfinder.h"
#include "analysis/preview.h"
#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "platform/drivemap.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace qm::analysis {

// How a front end treats the pairs of a run whose offsets are found for each pair.
struct PairOffsetRules {
  // Names the choice at the start of a refusal: "--offset auto", "Each pair its own".
  std::string origin;
  // The offset of a pair whose offset is not found; none: such a pair stops the run.
  std::optional<std::string> fallback;
  // What the user can do instead, at the end of the message of a pair not found.
  std::string remedy;
};

// Searches the offset of the two clips of a pair.
using OffsetSearchFunction =
    std::function<OffsetFinding(const MediaSource& left, const MediaSource& right)>;

// The clips of `pair` as its source lines open them under `options`: its files, or for a picture
// import its picture sequences (pattern, first and last number) at the picture frame rate; host
// paths through `map`. The right clip is left out when one file holds both views (input other
// than separate L and R files, with one file).
// Throws UserError when no drive holds a path or the picture frame rate is no decimal number.
PreviewPair pairClips(const ConversionOptions& options, const ClipPair& pair, const DriveMap& map);

// The offset text of `pair` for RunServices::pairOffset: searched with `search` on the pair's
// clips (pairClips), handed to `report` once found or not. A pair not found gets
// `rules.fallback`; without one, and for a pair of one file (side-by-side or over-under input,
// which has no offset to find), throws UserError naming the pair.
std::string pairOffsetText(const ConversionOptions& options, const ClipPair& pair,
                           const DriveMap& map, const PairOffsetRules& rules,
                           const OffsetSearchFunction& search,
                           const std::function<void(const OffsetFinding&)>& report);

// The frames of the left and right clips of `pair` as its source lines open them under
// `options` (pairClips; one file holding both views counts for both), each counted up to
// `atMost` (countFrames; a picture sequence's pictures are counted from its numbers); nothing
// when a clip cannot be read. For RunServices::pairFrameCounts.
std::optional<std::pair<long long, long long>> pairFrameCounts(const ConversionOptions& options,
                                                               const ClipPair& pair,
                                                               const DriveMap& map,
                                                               long long atMost);

// Why one file holding both views has no offset to find.
std::string oneFileMessage(const std::string& file);

// `confidence` with one decimal.
std::string confidenceText(double confidence);

// How clear the match of `finding` is, from its confidence under `search`: "strong", "weak" or
// "not found".
std::string strengthText(const OffsetFinding& finding, const OffsetSearch& search = {});

// The confidence of `finding` with what it means, for a tooltip: "Confidence 9.3: how far the
// best match stands out from the next best (below 2: not found, 2 to 4: weak, 4 and above:
// strong)."
std::string confidenceMeaning(const OffsetFinding& finding, const OffsetSearch& search = {});

// Why no offset was found: each method tried, in order, and why it failed, in plain words:
// "Tried the sound: repeating sound, several shifts match alike (confidence 1.1); then the
// motion of the pictures: no clear peak, no shift matches clearly better than the others
// (confidence 1.3)."
std::string notFoundReasons(const OffsetFinding& finding);

// What to do when no offset is found, whatever the front end: a clap.
inline constexpr const char* kClapHint =
    "A clap (or a flash) at the start of both clips gives the search a clear peak.";

// "offset 7 (sound, confidence 9.3, strong)", or "no offset: " and the reasons
// (notFoundReasons).
std::string findingText(const OffsetFinding& finding);

} // namespace qm::analysis
