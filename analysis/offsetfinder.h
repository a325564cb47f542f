#pragma once

#include "analysis/mediareader.h"

#include <string>

namespace qm::analysis {

// What an offset was found from.
enum class OffsetMethod {
  Sound,  // the two sound tracks
  Motion, // how much each picture changes from the one before
};

// "sound" or "motion".
const char* methodName(OffsetMethod method);

// The time shift between the two clips of a pair, as the Offset box takes it.
struct OffsetFinding {
  bool found = false;
  // The frames the right clip drops at its start; negative: the frames the left clip drops.
  int frames = 0;
  // How far the best match stands out from the next best (1: not at all).
  double confidence = 0;
  OffsetMethod method = OffsetMethod::Sound;
  // The left clip's frame rate, in which `frames` is counted.
  double frameRate = 0;
};

// How to search.
struct OffsetSearch {
  // The length of the beginning of each clip that is compared, sound and pictures.
  double soundSeconds = 180;
  double motionSeconds = 120;
  // The least confidence of a match that counts as found.
  double minConfidence = 2.0;
  // Called with the part of the search done; false stops it (AnalysisCancelled).
  Progress progress;
};

// Finds the offset between the clips `left` and `right`: by their sound when
// both have sound and it matches well enough, else by the motion of their pictures. Not found
// when neither matches with `search.minConfidence`. A picture sequence has no sound; its frames
// are its pictures, counted from its first. Throws UserError when a file cannot be read
// or the left one has no pictures (it has no frame rate), AnalysisCancelled when stopped.
OffsetFinding findOffset(const MediaSource& left, const MediaSource& right,
                         const OffsetSearch& search = {});

} // namespace qm::analysis
