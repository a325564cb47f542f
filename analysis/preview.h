#pragma once

#include "analysis/mediareader.h"
#include "model/conversionoptions.h"

#include <optional>
#include <string>

namespace qm::analysis {

// What the preview shows of the pair.
enum class PreviewView {
  Output,     // the output's layout
  Anaglyph,   // red: the left view, cyan: the right view
  Difference, // how far the left view differs from the right one (black: alike)
};

// The clips of one pair; `right` without a path for one-file input.
struct PreviewPair {
  MediaSource left;
  MediaSource right;
};

// Which frame of each clip makes one frame of the output. The time-shift lines cut a positive
// offset's frames from the start of the right clip and a negative offset's from the start of the
// left one; frames count from 0, as Trim counts them.
struct PreviewFrames {
  long long left = 0;
  long long right = 0;
};
PreviewFrames previewFrames(long long outputFrame, int offsetFrames);

// The frames of the output that hold both views: each clip keeps its frames less the offset's
// (none when a clip is not longer than the offset).
long long previewOutputFrames(long long leftFrames, long long rightFrames, int offsetFrames);

// The two views of frame `outputFrame` of the output of `options`'s input (within the output's
// frames), the clips shifted by the offset `offsetFrames` as the scripts shift them, each at
// most `maxWidth` x `maxHeight`. Throws UserError when a clip cannot be read or holds no
// pictures, or when no frame of the output holds both views.
struct PreviewViews {
  Picture left;
  Picture right;
  long long outputFrames = 0; // of the output, the offset applied
  long long outputFrame = 0;  // the one shown
  PreviewFrames frames;       // the frames of the clips shown
  double frameRate = 0;       // of the left clip, which the output keeps
};
PreviewViews readPreviewViews(const ConversionOptions& options, const PreviewPair& pair,
                              long long outputFrame, int offsetFrames, int maxWidth, int maxHeight);

// One frame as `options` would output it from `views`: the input's half sizes undone, the
// output's half sizes, the mirrors, Reverse L-R and the output layout (separate views side by
// side with a gap; mono: the left view only); or the anaglyph or difference of the two views.
Picture composePreview(const ConversionOptions& options, const PreviewViews& views,
                       PreviewView view);

// What the preview does not show, in one sentence.
const char* previewLimits();

} // namespace qm::analysis
