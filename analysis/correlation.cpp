#include "analysis/correlation.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>

namespace qm::analysis {
namespace {

// FFTW's planner is not thread-safe: plans are made one at a time.
std::mutex& plannerMutex() {
  static std::mutex mutex;
  return mutex;
}

struct FftwFree {
  void operator()(float* p) const { fftwf_free(p); }
};
using FftBuffer = std::unique_ptr<float, FftwFree>;

struct PlanDestroy {
  void operator()(fftwf_plan_s* p) const {
    const std::lock_guard lock(plannerMutex());
    fftwf_destroy_plan(p);
  }
};
using Plan = std::unique_ptr<fftwf_plan_s, PlanDestroy>;

FftBuffer allocate(std::size_t floats) {
  FftBuffer buffer(static_cast<float*>(fftwf_malloc(floats * sizeof(float))));
  if (!buffer) {
    throw std::bad_alloc();
  }
  return buffer;
}

std::size_t fftLength(std::size_t n) {
  std::size_t length = 1;
  while (length < n) {
    length *= 2;
  }
  return length;
}

// Running sums of a signal and of its squares, so that any stretch's sums are two look-ups.
struct PrefixSums {
  explicit PrefixSums(const std::vector<float>& x, double mean)
      : sum(x.size() + 1), squares(x.size() + 1) {
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double v = x[i] - mean;
      sum[i + 1] = sum[i] + v;
      squares[i + 1] = squares[i] + v * v;
    }
  }
  std::vector<double> sum;
  std::vector<double> squares;
};

double meanOf(const std::vector<float>& x) {
  double total = 0;
  for (const float v : x) {
    total += v;
  }
  return x.empty() ? 0 : total / static_cast<double>(x.size());
}

} // namespace

CorrelationPeak correlate(const std::vector<float>& a, const std::vector<float>& b,
                          const CorrelationLimits& limits) {
  CorrelationPeak result;
  const std::size_t minOverlap = std::max<std::size_t>(limits.minOverlap, 2);
  if (a.size() < minOverlap || b.size() < minOverlap) {
    return result;
  }
  const auto na = static_cast<std::int64_t>(a.size());
  const auto nb = static_cast<std::int64_t>(b.size());
  const std::size_t length = fftLength(a.size() + b.size());
  const std::size_t padded = 2 * (length / 2 + 1);

  // The means come off first: the float transform then carries only what varies.
  const double meanA = meanOf(a);
  const double meanB = meanOf(b);
  FftBuffer fa = allocate(padded);
  FftBuffer fb = allocate(padded);
  std::fill(fa.get(), fa.get() + padded, 0.0F);
  std::fill(fb.get(), fb.get() + padded, 0.0F);
  for (std::size_t i = 0; i < a.size(); ++i) {
    fa.get()[i] = static_cast<float>(a[i] - meanA);
  }
  for (std::size_t i = 0; i < b.size(); ++i) {
    fb.get()[i] = static_cast<float>(b[i] - meanB);
  }
  const int n = static_cast<int>(length);
  auto* ca = reinterpret_cast<fftwf_complex*>(fa.get());
  auto* cb = reinterpret_cast<fftwf_complex*>(fb.get());
  Plan forwardA;
  Plan forwardB;
  Plan backward;
  {
    const std::lock_guard lock(plannerMutex());
    forwardA.reset(fftwf_plan_dft_r2c_1d(n, fa.get(), ca, FFTW_ESTIMATE));
    forwardB.reset(fftwf_plan_dft_r2c_1d(n, fb.get(), cb, FFTW_ESTIMATE));
    backward.reset(fftwf_plan_dft_c2r_1d(n, cb, fb.get(), FFTW_ESTIMATE));
  }
  if (!forwardA || !forwardB || !backward) {
    throw std::bad_alloc();
  }
  fftwf_execute(forwardA.get());
  fftwf_execute(forwardB.get());
  // conj(A) * B: its inverse holds sum a[n] b[n + k] at index k (negative k wrap around).
  for (std::size_t i = 0; i < length / 2 + 1; ++i) {
    const float re = ca[i][0] * cb[i][0] + ca[i][1] * cb[i][1];
    const float im = ca[i][0] * cb[i][1] - ca[i][1] * cb[i][0];
    cb[i][0] = re;
    cb[i][1] = im;
  }
  fftwf_execute(backward.get());
  const float* products = fb.get();

  const PrefixSums sa(a, meanA);
  const PrefixSums sb(b, meanB);
  const auto scale = static_cast<double>(length);
  const auto pearson = [&](std::int64_t k) {
    const std::int64_t n0 = std::max<std::int64_t>(0, -k);
    const std::int64_t n1 = std::min(na, nb - k);
    const auto count = static_cast<double>(n1 - n0);
    const double sumA = sa.sum[n1] - sa.sum[n0];
    const double sumB = sb.sum[n1 + k] - sb.sum[n0 + k];
    const double varA = sa.squares[n1] - sa.squares[n0] - sumA * sumA / count;
    const double varB = sb.squares[n1 + k] - sb.squares[n0 + k] - sumB * sumB / count;
    const std::size_t index =
        k >= 0 ? static_cast<std::size_t>(k) : length - static_cast<std::size_t>(-k);
    const double cov = products[index] / scale - sumA * sumB / count;
    // A silent stretch matches nothing.
    if (varA <= 1e-12 * count || varB <= 1e-12 * count) {
      return 0.0;
    }
    return std::clamp(cov / std::sqrt(varA * varB), -1.0, 1.0);
  };

  const auto overlap = static_cast<std::int64_t>(minOverlap);
  const std::int64_t first = -(na - overlap);
  const std::int64_t last = nb - overlap;
  std::int64_t best = first;
  double bestValue = -2;
  for (std::int64_t k = first; k <= last; ++k) {
    const double r = pearson(k);
    if (r > bestValue) {
      bestValue = r;
      best = k;
    }
  }
  const auto exclusion = static_cast<std::int64_t>(limits.exclusion);
  double runnerUp = 0;
  for (std::int64_t k = first; k <= last; ++k) {
    if (k < best - exclusion || k > best + exclusion) {
      runnerUp = std::max(runnerUp, pearson(k));
    }
  }

  double lag = static_cast<double>(best);
  if (best > first && best < last) {
    const double before = pearson(best - 1);
    const double after = pearson(best + 1);
    const double curve = before - 2 * bestValue + after;
    if (curve < 0) {
      lag += std::clamp(0.5 * (before - after) / curve, -0.5, 0.5);
    }
  }
  result.valid = true;
  result.lag = lag;
  result.peak = bestValue;
  result.runnerUp = runnerUp;
  constexpr double kMostConfidence = 1000;
  if (bestValue <= 0) {
    result.confidence = 0;
  } else if (runnerUp * kMostConfidence <= bestValue) {
    result.confidence = kMostConfidence;
  } else {
    result.confidence = bestValue / runnerUp;
  }
  return result;
}

} // namespace qm::analysis
