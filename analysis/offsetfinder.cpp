#include "analysis/offsetfinder.h"

#include "analysis/correlation.h"
#include "platform/error.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <utility>

namespace qm::analysis {
namespace {

// The rate the sound is compared at: fine enough for a fraction of a frame at 60 frames a
// second, coarse enough to keep minutes of sound small.
constexpr int kSoundRate = 8000;
// The least overlap of the two clips a match may rest on: this many seconds, or half of the
// shorter clip when that is less.
constexpr double kMinOverlapSeconds = 10;

std::size_t minOverlap(std::size_t a, std::size_t b, double perSecond) {
  const auto wanted = static_cast<std::size_t>(kMinOverlapSeconds * perSecond);
  return std::max<std::size_t>(2, std::min(wanted, std::min(a, b) / 2));
}

// Runs `readLeft` here and `readRight` beside it, the left one reporting progress from `from`
// to `to` of the whole search; a cancel stops both.
template <typename Read>
auto readBoth(const MediaSource& left, const MediaSource& right, const OffsetSearch& search,
              double from, double to, Read read) {
  std::atomic<bool> stop = false;
  const Progress rightProgress = [&stop](double) { return !stop.load(); };
  auto rightRead = std::async(std::launch::async, [&] { return read(right, rightProgress); });
  const Progress leftProgress = [&](double done) {
    const bool go = !search.progress || search.progress(from + (to - from) * done);
    if (!go) {
      stop = true;
    }
    return go;
  };
  try {
    auto leftResult = read(left, leftProgress);
    return std::pair(std::move(leftResult), rightRead.get());
  } catch (...) {
    stop = true;
    rightRead.wait();
    throw;
  }
}

// The finding of `method` from `peak` (none: the signals were missing or too short), its lag
// turned into frames by `toFrames`.
template <typename ToFrames>
OffsetFinding findingOf(OffsetMethod method, double frameRate, const CorrelationPeak& peak,
                        const OffsetSearch& search, ToFrames toFrames) {
  OffsetFinding finding;
  finding.method = method;
  finding.frameRate = frameRate;
  if (peak.valid) {
    finding.frames = static_cast<int>(std::lround(toFrames(peak.lag)));
    finding.confidence = peak.confidence;
    finding.found = peak.confidence >= search.minConfidence;
  }
  return finding;
}

OffsetFinding bySound(const MediaSource& left, const MediaSource& right, const OffsetSearch& search,
                      double frameRate, double share) {
  auto [a, b] = readBoth(left, right, search, 0, share, [&](const MediaSource& source, auto& p) {
    return readSound(source, kSoundRate, search.soundSeconds, p);
  });
  CorrelationPeak peak;
  if (a && b) {
    CorrelationLimits limits;
    limits.minOverlap = minOverlap(a->samples.size(), b->samples.size(), kSoundRate);
    limits.exclusion = static_cast<std::size_t>(std::ceil(kSoundRate / frameRate));
    peak = correlate(a->samples, b->samples, limits);
  }
  // A sound starting after its first picture moves the match by as much.
  const double startShift = a && b ? b->start - a->start : 0;
  return findingOf(OffsetMethod::Sound, frameRate, peak, search,
                   [&](double lag) { return (startShift + lag / kSoundRate) * frameRate; });
}

// `values` less their moving average over `width` values: what is left are the quick changes,
// which mark one moment, without the slow ones (light, a pan), which match at many.
std::vector<float> quickChanges(const std::vector<float>& values, std::size_t width) {
  std::vector<double> sums(values.size() + 1);
  for (std::size_t i = 0; i < values.size(); ++i) {
    sums[i + 1] = sums[i] + values[i];
  }
  std::vector<float> quick(values.size());
  const std::size_t half = width / 2;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::size_t from = i > half ? i - half : 0;
    const std::size_t to = std::min(values.size(), i + half + 1);
    const double mean = (sums[to] - sums[from]) / static_cast<double>(to - from);
    quick[i] = static_cast<float>(values[i] - mean);
  }
  return quick;
}

OffsetFinding byMotion(const MediaSource& left, const MediaSource& right,
                       const OffsetSearch& search, double frameRate, double from) {
  auto [a, b] = readBoth(left, right, search, from, 1, [&](const MediaSource& source, auto& p) {
    return readMotion(source, search.motionSeconds, p);
  });
  CorrelationPeak peak;
  if (a && b) {
    CorrelationLimits limits;
    limits.minOverlap = minOverlap(a->values.size(), b->values.size(), frameRate);
    // Motion changes smoothly: the peak is a few frames wide.
    limits.exclusion = 3;
    const auto second = static_cast<std::size_t>(std::lround(frameRate));
    peak = correlate(quickChanges(a->values, second), quickChanges(b->values, second), limits);
  }
  return findingOf(OffsetMethod::Motion, frameRate, peak, search, [](double lag) { return lag; });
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
  }
  const OffsetFinding motionFinding = byMotion(left, right, search, frameRate, soundShare);
  if (motionFinding.found || !sound || motionFinding.confidence > soundFinding.confidence) {
    return motionFinding;
  }
  return soundFinding;
}

} // namespace qm::analysis
