#include "stages/blending.h"

#include "model/optionitems.h"

#include "platform/winpath.h"
#include "stages/alignment.h"
#include "stages/viewsource.h"

#include <string>

namespace qm {
namespace {

const std::string kBlendOverlay = ", mode=\"blend\", opacity=0.5)";

bool blendItemSelected(const ConversionOptions& options) {
  return options.ComboBox_Blend >= 0 && options.ComboBox_Blend < kBlendItems;
}

// The item of "Blended frames" for blend mode; with no item selected (or an index past the list)
// the box shows nothing, and blending takes the first item, as the box shows at start.
int blendItem(const ConversionOptions& options) {
  return blendItemSelected(options) ? options.ComboBox_Blend : 0;
}

// The merge passes of time-lapse mode. With no item selected there is no group size to merge:
// no pass, and with the 180 shutter only SelectEven reduces the frames.
int timeLapsePasses(const ConversionOptions& options) {
  if (!blendItemSelected(options)) {
    return 0;
  }
  return options.CheckBox_180 ? options.ComboBox_Blend : options.ComboBox_Blend + 1;
}

bool stackedOutput(const ConversionOptions& options) {
  return options.RadioGroup_Output_Format == kOutputSideBySide ||
         options.RadioGroup_Output_Format == kOutputOverUnder;
}

View otherView(View view) {
  return view == View::Left ? View::Right : View::Left;
}

std::string soundVariable(View view) {
  return view == View::Left ? "al" : "ar";
}

// In the side-by-side and over-under scripts the right view's lines follow the left view's, so
// they may read what the left lines set. Separate and mono output write each view on its own.
bool linesFollowLeftView(const ConversionOptions& options, View view) {
  return view == View::Right && stackedOutput(options);
}

std::string usedSound(const ConversionOptions& options) {
  return soundVariable(options.CheckBox_Blend_RightSound ? View::Right : View::Left);
}

// True when `view`'s lines take the other view's sound and nothing before them in their script
// sets it: they then open the other view themselves.
bool needsOtherViewSound(const ConversionOptions& options, View view) {
  if (!hasSound(options) || usedSound(options) == soundVariable(view)) {
    return false;
  }
  return !linesFollowLeftView(options, view);
}

// Sets the other view's sound variable to `soundClip` of that view, opened from this view's
// script folder and aligned as its own script aligns it; `last` is kept.
void appendOtherViewSound(const ConversionOptions& options, const ClipPair& pair, View view,
                          const std::string& soundClip, LineBuffer& lines) {
  const View other = otherView(view);
  const std::string& scriptFolder = view == View::Left ? pair.ViewFolderL : pair.ViewFolderR;
  lines.add("v_view=last");
  lines.add(
      viewSourceLine(options, pair, other,
                     winpath::RelativeFolder(scriptFolder, viewClipFolder(options, pair, other))));
  lines.addAll(viewAlignmentLines(options, pair, other));
  lines.add(soundVariable(other) + "=" + soundClip);
  lines.add("v_view");
}

std::string clipName(int level, long long index) {
  return "c" + std::to_string(level) + std::to_string(index);
}

LineBuffer blendLines(const ConversionOptions& options, const ClipPair& pair, View view) {
  const int item = blendItem(options);
  const long long frames = 1LL << (item + 1);
  const bool sound = hasSound(options);
  LineBuffer lines;
  if (needsOtherViewSound(options, view)) {
    appendOtherViewSound(options, pair, view,
                         "Trim(last, " + std::to_string(frames / 2 - 1) + ", 0)", lines);
  }
  for (long long k = 1; k <= frames; ++k) {
    lines.add(clipName(0, k) + "=Trim(last, " + std::to_string(k - 1) + ", 0)");
  }
  if (sound) {
    lines.add(soundVariable(view) + "=" + clipName(0, frames / 2));
  }
  for (int level = 1; level <= item; ++level) {
    const long long clips = 1LL << (item + 1 - level);
    for (long long j = 1; j <= clips; ++j) {
      lines.add(clipName(level, j) + "=Overlay(" + clipName(level - 1, 2 * j - 1) + ", " +
                clipName(level - 1, 2 * j) + kBlendOverlay);
    }
  }
  if (options.CheckBox_180) {
    lines.add(clipName(item, 1));
  } else {
    lines.add("Overlay(" + clipName(item, 1) + ", " + clipName(item, 2) + kBlendOverlay);
  }
  if (sound) {
    lines.add("AudioDub (last," + usedSound(options) + ")");
  }
  return lines;
}

LineBuffer timeLapseLines(const ConversionOptions& options, const ClipPair& pair, View view) {
  const bool sound = hasSound(options);
  // The frame rate and count belong to the left view's lines; a right view written on its own
  // takes its own.
  const bool ownCounts = !linesFollowLeftView(options, view);
  LineBuffer lines;
  if (needsOtherViewSound(options, view)) {
    // Merging and dropping frames leave a clip's sound as it was.
    appendOtherViewSound(options, pair, view, "last", lines);
  }
  if (ownCounts) {
    lines.add("fr = FrameRate()");
  }
  const int passes = timeLapsePasses(options);
  for (int pass = 0; pass < passes; ++pass) {
    lines.add("c1=selectevery(last, 2, 0)");
    lines.add("c2=selectevery(last, 2, 1)");
    lines.add("Overlay(c1, c2" + kBlendOverlay);
  }
  if (options.CheckBox_180) {
    lines.add("SelectEven");
  }
  if (ownCounts) {
    lines.add("fn = FrameCount()");
  }
  lines.add("AssumeFPS(fr)");
  if (sound) {
    lines.add(soundVariable(view) + "=last");
    lines.add("AudioDubEx (last," + usedSound(options) + ")");
  }
  lines.add("Trim(1, fn)");
  return lines;
}

} // namespace

void appendBlending(const ConversionOptions& options, ClipPair& pair, RunBuffers& /*run*/) {
  if (options.RadioGroup_Blend_TL == kBlendFrames) {
    pair.ScriptL.addAll(blendLines(options, pair, View::Left));
    pair.ScriptR.addAll(blendLines(options, pair, View::Right));
  } else if (options.RadioGroup_Blend_TL == kTimeLapse) {
    pair.ScriptL.addAll(timeLapseLines(options, pair, View::Left));
    pair.ScriptR.addAll(timeLapseLines(options, pair, View::Right));
  }
}

} // namespace qm
