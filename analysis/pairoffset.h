#pragma once

#include "analysis/offsetfinder.h"
#include "analysis/preview.h"
#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "platform/drivemap.h"

#include <functional>
#include <optional>
#include <string>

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

// Why one file holding both views has no offset to find.
std::string oneFileMessage(const std::string& file);

// `confidence` with one decimal.
std::string confidenceText(double confidence);

// "offset 7 (sound, confidence 9.3)", or "no offset (motion, confidence 1.1)".
std::string findingText(const OffsetFinding& finding);

} // namespace qm::analysis
