/*
 * Table tests for buildRateTail, which leaves ScriptRate holding exactly the repeat and frame-rate
 * tail chosen by RadioGroup_Repeat, RadioGroup_FrameRates, RadioGroup_Pitch and the import option.
 * A second table covers the user-defined rate check, which throws UserError. The rows show three
 * rules. A repeat pattern comes with Frn/Frd reads. A pitch change wraps a non-empty tail in
 * AR=Audiorate and ResampleAudio, unless pictures are imported. Rate item 9 uses
 * UserFrNum/UserFrDen.
 */
#include "pairfixture.h"

#include "platform/error.h"
#include "stages/framerate.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// One row: option indices for repeat, rate, pitch and import, followed by the exact ScriptRate
// lines expected.
struct RateCase {
  int repeat;
  int rate;
  int pitch;
  int import;
  Lines tail;
};

// Repeat 0 with rate 0 changes nothing, so the tail is empty even with pitch on. A repeat with
// rate 0 keeps the clip's own rate through AssumeFPS(Frn, FRd, true).
const RateCase kCases[] = {
    {0, 0, 1, 0, {}},
    {0, 0, 0, 0, {}},
    {3,
     0,
     1,
     0,
     {"AR= Audiorate(last)", "Frn=FrameRateNumerator()", "Frd=FrameRateDenominator()",
      "SelectEvery(1,0,0,0)", "AssumeFPS(Frn, FRd, true)", "ResampleAudio(AR)"}},
    {2,
     0,
     1,
     0,
     {"AR= Audiorate(last)", "Frn=FrameRateNumerator()", "Frd=FrameRateDenominator()",
      "SelectEvery(2,0,0,0,1,1)", "AssumeFPS(Frn, FRd, true)", "ResampleAudio(AR)"}},
    {1,
     0,
     0,
     0,
     {"Frn=FrameRateNumerator()", "Frd=FrameRateDenominator()", "SelectEvery(1,0,0)",
      "AssumeFPS(Frn, FRd, true)"}},
    {0, 1, 1, 0, {"AR= Audiorate(last)", "AssumeFPS(12000, 1001, true)", "ResampleAudio(AR)"}},
    {0, 2, 0, 0, {"AssumeFPS(12500, 1000, true)"}},
    {0, 3, 0, 0, {"AssumeFPS(15000, 1001, true)"}},
    {6,
     4,
     0,
     0,
     {"Frn=FrameRateNumerator()", "Frd=FrameRateDenominator()", "SelectEvery(10,0,2,5,7)",
      "AssumeFPS(24000, 1001, true)"}},
    {5,
     5,
     1,
     0,
     {"AR= Audiorate(last)", "Frn=FrameRateNumerator()", "Frd=FrameRateDenominator()",
      "SelectEvery(2,0)", "AssumeFPS(25000, 1000, true)", "ResampleAudio(AR)"}},
    {7,
     6,
     0,
     1,
     {"Frn=FrameRateNumerator()", "Frd=FrameRateDenominator()", "SelectEvery(3,0)",
      "AssumeFPS(30000, 1001, true)"}},
    {8,
     7,
     0,
     0,
     {"Frn=FrameRateNumerator()", "Frd=FrameRateDenominator()", "SelectEvery(4,0)",
      "AssumeFPS(50000, 1000, true)"}},
    {4,
     8,
     0,
     0,
     {"Frn=FrameRateNumerator()", "Frd=FrameRateDenominator()", "SelectEvery(1,0,0,0,0)",
      "AssumeFPS(60000, 1001, true)"}},
    {0, 9, 1, 0, {"AR= Audiorate(last)", "AssumeFPS(24, 1, true)", "ResampleAudio(AR)"}},
    // Pictures have no sound to resample.
    {2,
     9,
     1,
     2,
     {"Frn=FrameRateNumerator()", "Frd=FrameRateDenominator()", "SelectEvery(2,0,0,0,1,1)",
      "AssumeFPS(24, 1, true)"}},
    // An index outside the items selects nothing.
    {-1, 10, 1, 0, {}},
    {9, -1, 0, 0, {}},
};

class RateTable : public testing::TestWithParam<RateCase> {};

TEST_P(RateTable, BuildsTheTail) {
  const RateCase& c = GetParam();
  ConversionOptions options;
  options.RadioGroup_Repeat = c.repeat;
  options.RadioGroup_FrameRates = c.rate;
  options.RadioGroup_Pitch = c.pitch;
  options.RadioGroup_Import_Options = c.import;
  // 24/1 is the rate that the rate-item-9 rows expect in AssumeFPS(24, 1, true).
  options.UserFrNum = 24;
  options.UserFrDen = 1;
  ClipPair pair = makePair("C:\\v\\a_L.avi", "C:\\v\\a_R.avi");
  // The expected tail lacks this line, which shows that the stage replaces ScriptRate's contents
  // rather than appending to them.
  pair.ScriptRate.add("left from before");
  RunBuffers run;

  buildRateTail(options, pair, run);

  EXPECT_EQ(pair.ScriptRate.lines(), c.tail);
  // ScriptL must stay at its single line: the stage writes only to ScriptRate.
  EXPECT_EQ(pair.ScriptL.size(), 1u);
}

// Adding 1 to repeat and rate keeps the -1 rows free of a minus sign, which GoogleTest names
// cannot hold. For example, {-1, 10, 1, 0} becomes Repeat0Rate11Pitch1Import0.
INSTANTIATE_TEST_SUITE_P(Stages, RateTable, testing::ValuesIn(kCases), [](const auto& info) {
  const RateCase& c = info.param;
  return "Repeat" + std::to_string(c.repeat + 1) + "Rate" + std::to_string(c.rate + 1) + "Pitch" +
         std::to_string(c.pitch) + "Import" + std::to_string(c.import);
});

// A user-rate row: message is the exact UserError text expected, or null when the call must not
// throw.
struct UserRate {
  int numerator;
  int denominator;
  int rateItem;
  const char* message; // null: accepted
};

// Only rate item 9 reads the user fields, so 0/0 with item 4 passes. The smallest int appears in
// the message as -2147483648.
const UserRate kUserRates[] = {
    {30000, 0, 9,
     "The user defined frame rate 30000/0 cannot be used: numerator and denominator must be "
     "greater than 0."},
    {0, 1001, 9,
     "The user defined frame rate 0/1001 cannot be used: numerator and denominator must be "
     "greater than 0."},
    {-2147483647 - 1, -1, 9,
     "The user defined frame rate -2147483648/-1 cannot be used: numerator and denominator must "
     "be greater than 0."},
    {0, 0, 4, nullptr},
    {1, 1, 9, nullptr},
};

class UserRates : public testing::TestWithParam<UserRate> {};

TEST_P(UserRates, AreRefusedUnlessPlayable) {
  ConversionOptions options;
  options.RadioGroup_FrameRates = GetParam().rateItem;
  options.UserFrNum = GetParam().numerator;
  options.UserFrDen = GetParam().denominator;
  ClipPair pair = makePair("C:\\v\\a_L.avi", "C:\\v\\a_R.avi");
  RunBuffers run;
  std::string message;
  try {
    buildRateTail(options, pair, run);
  } catch (const UserError& error) {
    message = error.what();
  }
  // A null message is compared as the empty string, which is what message holds when nothing was
  // thrown.
  EXPECT_EQ(message, GetParam().message ? GetParam().message : "");
}

INSTANTIATE_TEST_SUITE_P(Stages, UserRates, testing::ValuesIn(kUserRates));

} // namespace
} // namespace qm::test
