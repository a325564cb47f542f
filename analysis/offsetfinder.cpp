#include "analysis/offsetfinder.h"

#include "analysis/correlation.h"
#include "platform/error.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <future>
#include <optional>
#include <utility>

namespace qm::analysis {
namespace {

// The rate the sound is compared at: fine enough for a fraction of a frame at 60 frames a
// second, coarse enough to keep minutes of sound small.
constexpr int kSoundRate = 8000;
// A match may rest on this many seconds of overlap of the two clips, or on less when the clips
// are short: on half of the shorter clip, or with a strong match on a third of it (a shift of up
// to two thirds of it).
constexpr double kMinOverlapSeconds = 10;
// Sound quieter than this (-80 dBFS) is silence; pictures that change less than this from one
// to the next stand still.
constexpr double kSilence = 1e-4;
constexpr double kStill = 5e-4;
// A best match this close (Pearson) that does not stand out means the signal repeats.
constexpr double kRepeatingPeak = 0.5;

// The overlaps of clips of `a` and `b` values at `perSecond` values a second: the least that is
// searched, and the least on which a match that is not strong may rest.
struct Overlaps {
  std::size_t searched = 2;
  std::size_t plain = 2;
};

Overlaps overlapsOf(std::size_t a, std::size_t b, double perSecond) {
  const auto wanted = static_cast<std::size_t>(kMinOverlapSeconds * perSecond);
  const std::size_t shorter = std::min(a, b);
  // A hair under a third, so that a shift of two thirds is found though a clip end a sample
  // short.
  const std::size_t third = shorter / 3 - shorter / 100;
  return {std::max<std::size_t>(2, std::min(wanted, third)),
          std::max<std::size_t>(2, std::min(wanted, shorter / 2))};
}

// How many values of `a` and `b` overlap at the lag `lag`.
std::size_t overlapAt(std::size_t a, std::size_t b, double lag) {
  const auto k = static_cast<std::int64_t>(std::lround(lag));
  const std::int64_t from = std::max<std::int64_t>(0, -k);
  const std::int64_t to = std::min(static_cast<std::int64_t>(a), static_cast<std::int64_t>(b) - k);
  return to > from ? static_cast<std::size_t>(to - from) : 0;
}

// The root mean square of `values`, gaps left out.
double rootMeanSquare(const std::vector<float>& values) {
  double total = 0;
  std::size_t count = 0;
  for (const float v : values) {
    if (!std::isnan(v)) {
      total += static_cast<double>(v) * v;
      ++count;
    }
  }
  return count > 0 ? std::sqrt(total / static_cast<double>(count)) : 0;
}

// What the correlation of one method found.
struct Match {
  bool both = false;  // both clips have the signal
  bool still = false; // one of them is silent or does not move
  bool shortOverlap = false;
  CorrelationPeak peak;
};

// Correlates `a` and `b` (`perSecond` values a second) within the overlaps of overlapsOf.
Match matchOf(const std::vector<float>& a, const std::vector<float>& b, double perSecond,
              std::size_t exclusion, double stillBelow) {
  Match match;
  match.both = true;
  match.still = rootMeanSquare(a) < stillBelow || rootMeanSquare(b) < stillBelow;
  const Overlaps overlaps = overlapsOf(a.size(), b.size(), perSecond);
  CorrelationLimits limits;
  limits.minOverlap = overlaps.searched;
  limits.exclusion = exclusion;
  match.peak = correlate(a, b, limits);
  match.shortOverlap =
      match.peak.valid && overlapAt(a.size(), b.size(), match.peak.lag) < overlaps.plain;
  return match;
}

// Runs `read` on `left` here and on `right` beside it, the left one reporting progress from
// `from` to `to` of the whole search. A cancel, or a failure of either read, stops both; a
// failure is reported as its own read reported it, naming its file (the left one's first when
// both failed on their own).
template <typename Read>
auto readBoth(const MediaSource& left, const MediaSource& right, const OffsetSearch& search,
              double from, double to, Read read) {
  std::atomic<bool> stop = false;
  const Progress rightProgress = [&stop](double) { return !stop.load(); };
  auto rightRead = std::async(std::launch::async, [&] {
    try {
      return read(right, rightProgress);
    } catch (...) {
      stop = true;
      throw;
    }
  });
  const Progress leftProgress = [&](double done) {
    if (stop.load()) {
      return false;
    }
    const bool go = !search.progress || search.progress(from + (to - from) * done);
    if (!go) {
      stop = true;
    }
    return go;
  };
  using Result = decltype(read(left, leftProgress));
  std::optional<Result> leftResult;
  std::exception_ptr leftFailure;
  try {
    leftResult.emplace(read(left, leftProgress));
  } catch (...) {
    leftFailure = std::current_exception();
    stop = true;
  }
  // The right read has ended once get() returns or throws; it is asked exactly once.
  std::optional<Result> rightResult;
  std::exception_ptr rightFailure;
  try {
    rightResult.emplace(rightRead.get());
  } catch (...) {
    rightFailure = std::current_exception();
  }
  const auto cancelled = [](const std::exception_ptr& failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const AnalysisCancelled&) {
      return true;
    } catch (...) {
      return false;
    }
  };
  if (leftFailure) {
    // A left read stopped because the right one failed reports that failure.
    if (rightFailure && cancelled(leftFailure) && !cancelled(rightFailure)) {
      std::rethrow_exception(rightFailure);
    }
    std::rethrow_exception(leftFailure);
  }
  if (rightFailure) {
    std::rethrow_exception(rightFailure);
  }
  return std::pair(std::move(*leftResult), std::move(*rightResult));
}

// The finding of `method` from `match`, its lag turned into frames by `toFrames`.
template <typename ToFrames>
OffsetFinding findingOf(OffsetMethod method, double frameRate, const Match& match,
                        const OffsetSearch& search, ToFrames toFrames) {
  OffsetFinding finding;
  finding.method = method;
  finding.frameRate = frameRate;
  OffsetAttempt attempt;
  attempt.method = method;
  const CorrelationPeak& peak = match.peak;
  if (!match.both) {
    attempt.miss = OffsetMiss::NotBoth;
  } else if (match.still) {
    attempt.miss = OffsetMiss::Still;
  } else if (!peak.valid) {
    attempt.miss = OffsetMiss::TooShort;
  } else {
    finding.frames = static_cast<int>(std::lround(toFrames(peak.lag)));
    finding.confidence = peak.confidence;
    attempt.confidence = peak.confidence;
    const double needed = match.shortOverlap ? search.strongConfidence : search.minConfidence;
    if (peak.confidence >= needed) {
      finding.found = true;
    } else if (peak.confidence >= search.minConfidence) {
      attempt.miss = OffsetMiss::ShortOverlap;
    } else if (peak.peak >= kRepeatingPeak) {
      attempt.miss = OffsetMiss::Repeating;
    } else {
      attempt.miss = OffsetMiss::NoClearPeak;
    }
  }
  finding.attempts.push_back(attempt);
  return finding;
}

OffsetFinding bySound(const MediaSource& left, const MediaSource& right, const OffsetSearch& search,
                      double frameRate, double share) {
  auto [a, b] = readBoth(left, right, search, 0, share, [&](const MediaSource& source, auto& p) {
    return readSound(source, kSoundRate, search.soundSeconds, p);
  });
  Match match;
  if (a && b) {
    match = matchOf(a->samples, b->samples, kSoundRate,
                    static_cast<std::size_t>(std::ceil(kSoundRate / frameRate)), kSilence);
  }
  // A sound starting after its first picture moves the match by as much.
  const double startShift = a && b ? b->start - a->start : 0;
  return findingOf(OffsetMethod::Sound, frameRate, match, search,
                   [&](double lag) { return (startShift + lag / kSoundRate) * frameRate; });
}

// `values` less their moving average over `width` values: what is left are the quick changes,
// which mark one moment, without the slow ones (light, a pan), which match at many. A gap (a
// picture that could not be decoded) counts as no change.
std::vector<float> quickChanges(const std::vector<float>& values, std::size_t width) {
  std::vector<double> sums(values.size() + 1);
  std::vector<std::size_t> counts(values.size() + 1);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const bool gap = std::isnan(values[i]);
    sums[i + 1] = sums[i] + (gap ? 0 : values[i]);
    counts[i + 1] = counts[i] + (gap ? 0 : 1);
  }
  std::vector<float> quick(values.size());
  const std::size_t half = width / 2;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (std::isnan(values[i])) {
      quick[i] = 0;
      continue;
    }
    const std::size_t from = i > half ? i - half : 0;
    const std::size_t to = std::min(values.size(), i + half + 1);
    const double mean = (sums[to] - sums[from]) / static_cast<double>(counts[to] - counts[from]);
    quick[i] = static_cast<float>(values[i] - mean);
  }
  return quick;
}

OffsetFinding byMotion(const MediaSource& left, const MediaSource& right,
                       const OffsetSearch& search, double frameRate, double from) {
  auto [a, b] = readBoth(left, right, search, from, 1, [&](const MediaSource& source, auto& p) {
    return readMotion(source, search.motionSeconds, p);
  });
  Match match;
  if (a && b) {
    const auto second = static_cast<std::size_t>(std::lround(frameRate));
    // Motion changes smoothly: the peak is a few frames wide.
    match =
        matchOf(quickChanges(a->values, second), quickChanges(b->values, second), frameRate, 3, 0);
    match.still = rootMeanSquare(a->values) < kStill || rootMeanSquare(b->values) < kStill;
  }
  return findingOf(OffsetMethod::Motion, frameRate, match, search, [](double lag) { return lag; });
}

} // namespace

const char* methodName(OffsetMethod method) {
  return method == OffsetMethod::Sound ? "sound" : "motion";
}

OffsetFinding findOffset(const MediaSource& left, const MediaSource& right,
                         const OffsetSearch& search) {
  const MediaFacts leftFacts = probeMedia(left);
  const MediaFacts rightFacts = probeMedia(right);
  if (!leftFacts.hasPictures || leftFacts.frameRate <= 0) {
    throw UserError("\"" + left.path +
                    "\" has no pictures with a frame rate to count an offset in.");
  }
  const double frameRate = leftFacts.frameRate;
  const bool sound = leftFacts.hasSound && rightFacts.hasSound;
  // The sound is quick to read; the pictures take the rest of the time.
  const double soundShare = sound ? 0.2 : 0;
  OffsetFinding soundFinding;
  if (sound) {
    soundFinding = bySound(left, right, search, frameRate, soundShare);
    if (soundFinding.found) {
      if (search.progress) {
        (void)search.progress(1);
      }
      return soundFinding;
    }
  } else {
    soundFinding.attempts.push_back({OffsetMethod::Sound, OffsetMiss::NotBoth, 0});
  }
  OffsetFinding motionFinding = byMotion(left, right, search, frameRate, soundShare);
  OffsetFinding& chosen =
      motionFinding.found || !sound || motionFinding.confidence > soundFinding.confidence
          ? motionFinding
          : soundFinding;
  std::vector<OffsetAttempt> attempts = soundFinding.attempts;
  attempts.insert(attempts.end(), motionFinding.attempts.begin(), motionFinding.attempts.end());
  chosen.attempts = std::move(attempts);
  return chosen;
}

} // namespace qm::analysis
