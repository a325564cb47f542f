#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qm::test {

// Runs Debian's ffmpeg program with `args` (quietly, overwriting its output); throws
// std::runtime_error with the arguments when it fails or cannot be started.
void runFfmpeg(const std::vector<std::string>& args);

// What a recording sounds and looks like.
struct RecordingRecipe {
  std::string frameRate = "25"; // as ffmpeg takes it, "30000/1001" too
  int seconds = 46;
  int seed = 1; // another seed: another noise and another rise and fall of its loudness
  int width = 64;
  int height = 36;
};

// Writes a recording to `file` (lossless, Matroska): pink noise whose loudness wanders, with a
// quiet tone under it, and pictures that draw the sound as waves, so that they move with it.
void makeRecording(const std::filesystem::path& file, const RecordingRecipe& recipe);

// One clip cut from a recording, as one camera would have recorded it.
struct ClipCut {
  double start = 0; // seconds into the recording
  double seconds = 22;
  // The codec arguments of ffmpeg for the clip; the container follows its file's extension.
  std::vector<std::string> codecs;
  double gain = 1;
  bool sound = true;
};

// Cuts each clip of `clips` from `recording`, in one run of ffmpeg. A clip's pictures are those
// of the recording that start within its cut; its sound starts at the cut's very start, and both
// start at time 0 in the clip, as a camera's do.
void cutClips(const std::filesystem::path& recording,
              const std::vector<std::pair<std::filesystem::path, ClipCut>>& clips);

} // namespace qm::test
