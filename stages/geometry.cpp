#include "stages/geometry.h"

#include "model/optionitems.h"

#include "platform/strictint.h"
#include "platform/winpath.h"
#include "stages/sourcelines.h"

#include <cstdint>
#include <string>

namespace qm {
namespace {

// The scale in halves: 2 keeps the size, 4 doubles it, 1 halves it.
int aspectFactor(bool inputHalf, bool outputHalf) {
  if (inputHalf == outputHalf) {
    return 2;
  }
  return inputHalf ? 4 : 1;
}

// True when the resize halves the side that the split then cuts in two again: the quarter of an
// even side may be odd (a 1080-line over-under frame split into fields gives 540, halved 270,
// and halves of 135 lines), which a YV12 clip cannot have.
bool splitHalves(const ConversionOptions& options, bool width, int factor) {
  const int splitInput = width ? kInputSideBySide : kInputOverUnder;
  return factor == 1 && options.RadioGroup_Input_Format == splitInput;
}

// The resized side `scaled`/2; rounded down to a multiple of 4 when `halved`, so that both halves
// of the split stay even.
std::string resizedSize(const std::string& scaled, bool halved) {
  return scaled + (halved ? "/8*4" : "/2");
}

LineBuffer aspectLines(const ConversionOptions& options) {
  const int widthFactor = aspectFactor(options.CheckBox_Input_HW, options.CheckBox_Output_HW);
  const int heightFactor = aspectFactor(options.CheckBox_Input_HH, options.CheckBox_Output_HH);
  LineBuffer lines;
  if (widthFactor != 2 || heightFactor != 2) {
    lines.add("ClipWidth = Width()");
    lines.add("ClipHeight = Height()");
    lines.add("K_Width = " + std::to_string(widthFactor));
    lines.add("K_Height = " + std::to_string(heightFactor));
    lines.add("Lanczos4Resize(" +
              resizedSize("ClipWidth*K_Width", splitHalves(options, true, widthFactor)) + "," +
              resizedSize("ClipHeight*K_Height", splitHalves(options, false, heightFactor)) + ")");
  }
  return lines;
}

struct SplitLines {
  LineBuffer left;
  LineBuffer right;
};

SplitLines splitLines(const ConversionOptions& options) {
  SplitLines split;
  if (options.RadioGroup_Input_Format == kInputSideBySide) {
    split.left.add("ClipWidth = Width()");
    split.left.add("Crop (0,0,-ClipWidth/2,-0)");
    split.right.add("ClipWidth = Width()");
    split.right.add("Crop (ClipWidth/2,0,-0,-0)");
  } else if (options.RadioGroup_Input_Format == kInputOverUnder) {
    split.left.add("ClipHeight = Height()");
    split.left.add("CropBottom (Height/2)");
    split.right.add("ClipHeight = Height()");
    split.right.add("Crop (0,Height/2,-0,-0)");
  }
  return split;
}

} // namespace

LineBuffer viewSplitLines(const ConversionOptions& options, View view) {
  SplitLines split = splitLines(options);
  return view == View::Left ? split.left : split.right;
}

namespace {

void appendMirrors(bool horizontal, bool vertical, LineBuffer& view) {
  if (horizontal) {
    view.add("FlipHorizontal()");
  }
  if (vertical) {
    view.add("FlipVertical()");
  }
}

// The stacked script of the chosen output format, with its path and its two stack functions.
void appendStack(const ConversionOptions& options, ClipPair& pair) {
  const bool sideBySide = options.RadioGroup_Output_Format == kOutputSideBySide;
  LineBuffer& stacked = sideBySide ? pair.ScriptLR : pair.ScriptOU;
  const std::string folder = winpath::Folder(sideBySide ? pair.ScriptPathLR : pair.ScriptPathOU);
  const std::string stackLine = std::string(sideBySide ? "StackHorizontal" : "StackVertical") +
                                (options.CheckBox_Reverse_LR ? "(b,a)" : "(a,b)");
  if (options.CheckBox_Output_DI) {
    // VirtualDub writes each intermediate AVI beside its intermediate script.
    const auto intermediate = [&](const std::string& script, const std::string& clip) {
      return aviSourceLine(winpath::RelativeFolder(folder, winpath::Folder(script)) + clip);
    };
    stacked.add("a=" + intermediate(pair.DeintScriptPathL, pair.DeintClipL));
    stacked.add("b=" + intermediate(pair.DeintScriptPathR, pair.DeintClipR));
    stacked.add(stackLine);
  }
  stacked.addAll(pair.ScriptL);
  stacked.add("a=last");
  stacked.addAll(pair.ScriptR);
  stacked.add("b=last");
  stacked.add(stackLine);
}

std::string doubled(const std::string& text) {
  // 64 bits: twice the largest 32-bit size still fits.
  return std::to_string(std::int64_t{parseStrictInt(text)} * 2);
}

void appendFinalSize(const ConversionOptions& options, ClipPair& pair) {
  const std::string& h = options.Edit_final_H;
  const std::string& v = options.Edit_final_V;
  // Both doublings are read before any line is added, so a bad size leaves the buffers as they
  // were.
  const std::string sideBySideResize = "Lanczos4Resize(" + doubled(h) + "," + v + ")";
  const std::string overUnderResize = "Lanczos4Resize(" + h + "," + doubled(v) + ")";
  if (options.Edit_Blur != "0") {
    const std::string blur = "Blur(" + options.Edit_Blur + ")";
    pair.ScriptL.add(blur);
    pair.ScriptR.add(blur);
    pair.ScriptLR.add(blur);
    pair.ScriptOU.add(blur);
  }
  const std::string viewResize = "Lanczos4Resize(" + h + "," + v + ")";
  pair.ScriptL.add(viewResize);
  pair.ScriptR.add(viewResize);
  pair.ScriptLR.add(sideBySideResize);
  pair.ScriptOU.add(overUnderResize);
}

} // namespace

void appendGeometry(const ConversionOptions& options, ClipPair& pair, RunBuffers& /*run*/) {
  const LineBuffer aspect = aspectLines(options);
  const SplitLines split = splitLines(options);
  pair.ScriptDeintL.addAll(aspect);
  pair.ScriptDeintR.addAll(aspect);
  if (options.CheckBox_Output_DI) {
    // The view scripts open the intermediate AVI files, which already carry the resize and the
    // split: doing them again would scale twice and cut a half of the half.
    pair.ScriptDeintL.addAll(split.left);
    pair.ScriptDeintR.addAll(split.right);
  } else {
    pair.ScriptL.addAll(aspect);
    pair.ScriptR.addAll(aspect);
    pair.ScriptL.addAll(split.left);
    pair.ScriptR.addAll(split.right);
  }

  appendMirrors(options.CheckBox_HML, options.CheckBox_VML, pair.ScriptL);
  appendMirrors(options.CheckBox_HMR, options.CheckBox_VMR, pair.ScriptR);

  if (options.RadioGroup_Output_Format == kOutputSideBySide ||
      options.RadioGroup_Output_Format == kOutputOverUnder) {
    appendStack(options, pair);
  }

  if (options.CheckBox_change_final_HV) {
    appendFinalSize(options, pair);
  }
}

} // namespace qm
