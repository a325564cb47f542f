#include "stages/framerate.h"

#include "model/optionitems.h"

#include "platform/error.h"
#include "stages/viewsource.h"

#include <array>
#include <string>

namespace qm {
namespace {

// Selection lines of "Repeat or skip frames", by item; item 0 "No change" has none.
constexpr std::array<const char*, 9> kSelectionLines = {
    nullptr,
    "SelectEvery(1,0,0)",
    "SelectEvery(2,0,0,0,1,1)",
    "SelectEvery(1,0,0,0)",
    "SelectEvery(1,0,0,0,0)",
    "SelectEvery(2,0)",
    "SelectEvery(10,0,2,5,7)",
    "SelectEvery(3,0)",
    "SelectEvery(4,0)",
};

struct Rate {
  int numerator;
  int denominator;
};

// Output rates of items 1 to 8 of "Output frame rates"; item 9 is the user's.
constexpr std::array<Rate, 9> kRates = {{
    {0, 0},
    {12000, 1001},
    {12500, 1000},
    {15000, 1001},
    {24000, 1001},
    {25000, 1000},
    {30000, 1001},
    {50000, 1000},
    {60000, 1001},
}};

// An index outside its group's items selects nothing, as "No change" does.
int itemOrNone(int index, std::size_t items) {
  return index > 0 && static_cast<std::size_t>(index) < items ? index : 0;
}

std::string rateLine(long long numerator, long long denominator) {
  return "AssumeFPS(" + std::to_string(numerator) + ", " + std::to_string(denominator) + ", true)";
}

} // namespace

void checkUserFrameRate(const ConversionOptions& options) {
  if (options.RadioGroup_FrameRates == kRateUserDefined &&
      (options.UserFrNum <= 0 || options.UserFrDen <= 0)) {
    throw UserError("The user defined frame rate " + std::to_string(options.UserFrNum) + "/" +
                    std::to_string(options.UserFrDen) +
                    " cannot be used: numerator and denominator must be greater than 0.");
  }
}

void buildRateTail(const ConversionOptions& options, ClipPair& pair, RunBuffers& /*run*/) {
  checkUserFrameRate(options);

  const int repeat = itemOrNone(options.RadioGroup_Repeat, kSelectionLines.size());
  const int rate = itemOrNone(options.RadioGroup_FrameRates, kRates.size() + 1);
  // Pictures have no sound to bring back to its rate.
  const bool pitch =
      options.RadioGroup_Pitch == kPitchChange && (repeat != 0 || rate != 0) && hasSound(options);

  LineBuffer& tail = pair.ScriptRate;
  tail.clear();
  if (pitch) {
    tail.add("AR= Audiorate(last)");
  }
  if (repeat != 0) {
    tail.add("Frn=FrameRateNumerator()");
    tail.add("Frd=FrameRateDenominator()");
    tail.add(kSelectionLines[repeat]);
    if (rate == 0) {
      tail.add("AssumeFPS(Frn, FRd, true)");
    }
  }
  if (rate == kRateUserDefined) {
    tail.add(rateLine(options.UserFrNum, options.UserFrDen));
  } else if (rate != 0) {
    tail.add(rateLine(kRates[rate].numerator, kRates[rate].denominator));
  }
  if (pitch) {
    tail.add("ResampleAudio(AR)");
  }
}

} // namespace qm
