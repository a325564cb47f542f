#pragma once

#include <cstddef>
#include <vector>

namespace qm::analysis {

// Where two signals match best. A lag k pairs sample n of the first signal with sample n + k of
// the second.
struct CorrelationPeak {
  bool valid = false;  // false: the signals are too short for the overlap asked for
  double lag = 0;      // the best lag, refined between samples
  double peak = 0;     // the normalised correlation there, -1..1
  double runnerUp = 0; // the best one farther than the exclusion from the peak
  // How far the peak stands out: peak / runnerUp, large when the match is unique.
  double confidence = 0;
};

// What to search.
struct CorrelationLimits {
  std::size_t minOverlap = 1; // lags that overlap fewer samples are not considered
  std::size_t exclusion = 1;  // the runner-up lies more than this many samples from the peak
};

// Normalised cross-correlation of `a` and `b` by FFT: for every lag the Pearson correlation of
// the overlapping parts, so a short overlap or a louder side weighs no more than another.
CorrelationPeak correlate(const std::vector<float>& a, const std::vector<float>& b,
                          const CorrelationLimits& limits);

} // namespace qm::analysis
