/*
 * Tests correlate(): it must find the sample shift between two cuts of one noise signal whatever
 * their gain and lengths, report low confidence for unrelated noise, return no valid peak for
 * inputs too short or empty, give zero for silence, and resolve a shift between whole samples.
 */
#include "analysis/correlation.h"

#include <gtest/gtest.h>

#include <random>

namespace qm::analysis {
namespace {

// A fixed seed gives the same samples on every run, so two cuts of one result share their content
// exactly.
std::vector<float> noise(std::size_t n, unsigned seed) {
  std::mt19937 engine(seed);
  std::normal_distribution<float> normal;
  std::vector<float> x(n);
  for (auto& v : x) {
    v = normal(engine);
  }
  return x;
}

// `source` from `from`, `n` samples, times `gain`.
std::vector<float> cut(const std::vector<float>& source, std::size_t from, std::size_t n,
                       float gain) {
  // Needs from + n within source; the largest case, 2400 + 3000, stays inside the 6000 samples of
  // the test.
  std::vector<float> x(source.begin() + static_cast<long>(from),
                       source.begin() + static_cast<long>(from + n));
  for (auto& v : x) {
    v *= gain;
  }
  return x;
}

struct LagCase {
  std::size_t leftFrom;
  std::size_t rightFrom;
  std::size_t leftLength;
  std::size_t rightLength;
};

class CorrelationLag : public testing::TestWithParam<LagCase> {};

// A sample of one recording at left n lies at right n + (leftFrom - rightFrom).
TEST_P(CorrelationLag, FindsTheShiftWhateverTheGainAndLengths) {
  const LagCase c = GetParam();
  const auto source = noise(6000, 7);
  const auto a = cut(source, c.leftFrom, c.leftLength, 1.0F);
  // The right cut is scaled to 0.05, yet the peak is still expected near 1.0, so the test requires
  // a peak that the gain does not change.
  const auto b = cut(source, c.rightFrom, c.rightLength, 0.05F);
  const CorrelationPeak peak = correlate(a, b, {500, 3});
  ASSERT_TRUE(peak.valid);
  // For LagCase{1500, 200, ...} the expected lag is 1500 - 200 = 1300; for {0, 2400, ...} it is
  // -2400.
  EXPECT_NEAR(peak.lag, static_cast<double>(c.leftFrom) - static_cast<double>(c.rightFrom), 0.01);
  EXPECT_NEAR(peak.peak, 1.0, 1e-4);
  EXPECT_GT(peak.confidence, 5.0);
}

INSTANTIATE_TEST_SUITE_P(Shifts, CorrelationLag,
                         testing::Values(LagCase{1000, 1000, 2000, 2000},
                                         LagCase{1500, 200, 2000, 3000},
                                         LagCase{200, 1700, 3000, 1000},
                                         LagCase{0, 2400, 3000, 3000}));

TEST(Correlation, UnrelatedSignalsHaveNoConfidentPeak) {
  // Seeds 1 and 2 give unrelated noise: confidence must stay under 1.5, against over 5 for a true
  // match.
  const CorrelationPeak peak = correlate(noise(4000, 1), noise(4000, 2), {1000, 3});
  ASSERT_TRUE(peak.valid);
  EXPECT_LT(peak.confidence, 1.5);
}

TEST(Correlation, TooShortForTheOverlapIsNoPeak) {
  EXPECT_FALSE(correlate(noise(100, 1), noise(4000, 2), {200, 3}).valid);
  EXPECT_FALSE(correlate({}, {}, {1, 1}).valid);
}

TEST(Correlation, SilenceMatchesNothing) {
  // An all-zero left signal is expected to give a peak and confidence of exactly 0.
  const std::vector<float> silence(3000, 0.0F);
  const CorrelationPeak peak = correlate(silence, noise(3000, 3), {500, 3});
  ASSERT_TRUE(peak.valid);
  EXPECT_EQ(peak.peak, 0.0);
  EXPECT_EQ(peak.confidence, 0.0);
}

// A shift of a fraction of a sample shows in the refined lag (a smooth signal, as sound is).
TEST(Correlation, RefinesBetweenSamples) {
  std::vector<float> a(4000);
  std::vector<float> b(4000);
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double t = static_cast<double>(i);
    const auto wave = [](double x) {
      return std::sin(x * 0.05) + 0.7 * std::sin(x * 0.0131 + 1) + 0.4 * std::sin(x * 0.0077);
    };
    a[i] = static_cast<float>(wave(t));
    // The lag is not a whole number, so only a refined peak can land within 0.15 of 37.3.
    b[i] = static_cast<float>(wave(t - 37.3)); // b lags a by 37.3 samples
  }
  const CorrelationPeak peak = correlate(a, b, {1000, 3});
  ASSERT_TRUE(peak.valid);
  EXPECT_NEAR(peak.lag, 37.3, 0.15);
}

} // namespace
} // namespace qm::analysis
