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

// The two views of `options`'s input at `seconds` into the left clip, the right one shifted by
// the offset `offsetFrames` (the frames the right clip drops at its start) at the left clip's
// frame rate, each at most `maxWidth` x `maxHeight`. Throws UserError when a clip cannot be
// read or holds no pictures.
struct PreviewViews {
  Picture left;
  Picture right;
  double duration = 0; // of the left clip, in seconds
};
PreviewViews readPreviewViews(const ConversionOptions& options, const PreviewPair& pair,
                              double seconds, int offsetFrames, int maxWidth, int maxHeight);

// One frame as `options` would output it from `views`: the input's half sizes undone, the
// output's half sizes, the mirrors, Reverse L-R and the output layout (separate views side by
// side with a gap; mono: the left view only); or the anaglyph or difference of the two views.
Picture composePreview(const ConversionOptions& options, const PreviewViews& views,
                       PreviewView view);

// What the preview does not show, in one sentence.
const char* previewLimits();

} // namespace qm::analysis
