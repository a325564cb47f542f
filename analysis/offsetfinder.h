#pragma once

#include "analysis/mediareader.h"

#include <string>
#include <vector>

namespace qm::analysis {

// What an offset was found from.
enum class OffsetMethod {
  Sound,  // the two sound tracks
  Motion, // how much each picture changes from the one before
};

// "sound" or "motion".
const char* methodName(OffsetMethod method);

// Why a method found no offset.
enum class OffsetMiss {
  None,         // it found one
  NotBoth,      // one of the clips has no sound (or no pictures): nothing to compare
  TooShort,     // the clips are too short to compare
  Still,        // one clip is silent, or its pictures do not move
  NoClearPeak,  // no shift matches clearly better than the others
  Repeating,    // several shifts match well alike: the sound or the motion repeats
  ShortOverlap, // the best match rests on less than half of the shorter clip and is not strong
};

// One method as the search tried it.
struct OffsetAttempt {
  OffsetMethod method = OffsetMethod::Sound;
  OffsetMiss miss = OffsetMiss::None;
  double confidence = 0;
};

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
  // Every method tried, in the order tried (sound, then motion).
  std::vector<OffsetAttempt> attempts;
};

// How to search.
struct OffsetSearch {
  // The length of the beginning of each clip that is compared, sound and pictures.
  double soundSeconds = 180;
  double motionSeconds = 120;
  // The least confidence of a match that counts as found.
  double minConfidence = 2.0;
  // The least confidence of a strong match; a match that rests on less than half of the shorter
  // clip (a shift of more than half of it, up to two thirds) counts only when it is strong.
  double strongConfidence = 4.0;
  // Called with the part of the search done; false stops it (AnalysisCancelled).
  Progress progress;
};

// Finds the offset between the clips `left` and `right`: by their sound when
// both have sound and it matches well enough, else by the motion of their pictures. Not found
// when neither matches with `search.minConfidence`. Shifts up to two thirds of the shorter clip
// are searched. A picture sequence has no sound; its frames are its pictures, counted from its
// first (one that cannot be decoded keeps its place). Throws UserError naming the file when a
// file cannot be read, on either side, or the left one has no pictures (it has no frame rate),
// AnalysisCancelled when stopped.
OffsetFinding findOffset(const MediaSource& left, const MediaSource& right,
                         const OffsetSearch& search = {});

} // namespace qm::analysis
