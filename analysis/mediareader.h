#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qm::analysis {

// Thrown by a read whose progress callback asked it to stop.
class AnalysisCancelled : public std::runtime_error {
public:
  AnalysisCancelled() : std::runtime_error("The analysis was cancelled.") {}
};

// Called now and then with the part done (0..1); returning false stops the read, which then
// throws AnalysisCancelled.
using Progress = std::function<bool(double done)>;

// A clip as the analysis reads it: one media file, or a numbered picture sequence as ImageSource
// reads it.
struct MediaSource {
  // A picture sequence's numbers: from the picture `first` to `last`, both included, shown at
  // `frameRate` pictures a second.
  struct Sequence {
    long long first = 0;
    long long last = 0;
    double frameRate = 25;
  };

  MediaSource() = default;
  // The media file at the host path `file` (a file is the usual source, so it converts).
  MediaSource(std::string file) : path(std::move(file)) {}

  // The host path of the file; of a sequence, its printf-style pattern ("%d" or "%0<N>d" for
  // the number, "%%" for a "%").
  std::string path;
  std::optional<Sequence> sequence;
};

// What a media file holds, as FFmpeg's libraries see it.
struct MediaFacts {
  bool hasSound = false;
  bool hasPictures = false;
  double frameRate = 0; // pictures a second of the picture stream; 0 without pictures
  double duration = 0;  // seconds; 0 when unknown
};

// The facts of `source`. Throws UserError naming the file when it is no regular file (a folder,
// a pipe, a device: never opened, as no reader of ours opens one), when FFmpeg cannot open or
// read it, or when its pictures are larger than the 8192 x 8192 pixels that are decoded.
// Names are opened as files of the disk, never as URLs.
MediaFacts probeMedia(const MediaSource& source);

// The frames of the picture stream of `source`, counted up to `atMost` (`atMost` means at least
// as many): a sequence's pictures; a file's frames as its header gives them, else counted by
// reading its packets when its length does not show that there are more than `atMost`. Throws
// UserError when it cannot be read or holds no pictures.
long long countFrames(const MediaSource& source, long long atMost);

// The sound of a file, mixed down to one channel.
struct SoundTrack {
  std::vector<float> samples;
  int rate = 0;
  // When the first sample sounds, in seconds after the first picture (0 without pictures).
  double start = 0;
};

// The first `seconds` of the sound of `source`, mixed down and resampled to `rate` samples a
// second; nothing when it has no sound. Throws UserError when the file cannot be read.
std::optional<SoundTrack> readSound(const MediaSource& source, int rate, double seconds,
                                    const Progress& progress = {});

// The motion value next to a picture that could not be decoded.
inline constexpr float kMissingMotion = std::numeric_limits<float>::quiet_NaN();

// How much the picture changes from one frame to the next: value i is the mean difference
// between frame i and frame i + 1, both made small and grey, from 0 (still) to 1. A picture of a
// sequence that cannot be decoded keeps its place: the values on either side of it are
// kMissingMotion.
struct MotionTrack {
  std::vector<float> values;
  double frameRate = 0;
  std::size_t missing = 0; // pictures of a sequence that could not be decoded
};

// The motion of the first `seconds` of the pictures of `source`; nothing when it has no
// pictures. Throws UserError when a file cannot be read, or when fewer than half of the pictures
// of a sequence can be decoded (naming the first that cannot).
std::optional<MotionTrack> readMotion(const MediaSource& source, double seconds,
                                      const Progress& progress = {});

// One picture as 8-bit RGB, rows top to bottom, no padding.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// The first picture of `source` at or after `seconds` (the last one when `seconds` lies beyond
// the end), scaled to fit within `maxWidth` x `maxHeight` keeping its shape; nothing when it
// has no pictures. Throws UserError when a file cannot be read.
std::optional<Picture> readPicture(const MediaSource& source, double seconds, int maxWidth,
                                   int maxHeight);

} // namespace qm::analysis
