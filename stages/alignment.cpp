#include "stages/alignment.h"

#include "model/optionitems.h"

#include "platform/error.h"
#include "platform/strictint.h"
#include "platform/winpath.h"
#include "stages/framerate.h"
#include "stages/geometry.h"

#include <cstdint>

namespace qm {
namespace {

LineBuffer timeShiftLines(const ConversionOptions& options, const ClipPair& pair, View view) {
  LineBuffer lines;
  // 64 bits, so that the extreme 32-bit offsets still give their frame counts.
  const std::int64_t offset = timeShiftOffset(options, pair);
  const bool left = view == View::Left;
  if (offset > 0) {
    if (left) {
      lines.add("f = Framecount()");
      lines.add("Trim(0,f-" + std::to_string(offset + 1) + ")");
    } else {
      lines.add("Trim(" + std::to_string(offset) + ",0)");
    }
  } else if (offset < 0) {
    if (left) {
      lines.add("Trim(" + std::to_string(-offset) + ",0)");
    } else {
      lines.add("g = Framecount()");
      lines.add("Trim(0,g" + std::to_string(offset - 1) + ")");
    }
  }
  return lines;
}

LineBuffer audioCutLines(const ConversionOptions& options) {
  LineBuffer lines;
  // Read even for pictures, so a bad value is reported whatever the input.
  if (parseStrictInt(options.Edit_Audio_Frames_Cut) > 0 && hasSound(options)) {
    lines.add("v_tmp=last");
    lines.add("a_tmp=trim(0,FrameCount()-" + options.Edit_Audio_Frames_Cut + ")");
    lines.add("AudioDub(v_tmp, a_tmp)");
  }
  return lines;
}

LineBuffer fieldLines(const ConversionOptions& options) {
  LineBuffer lines;
  if (options.CheckBox_Input_SF && !options.CheckBox_Output_SF) {
    lines.add("AssumeFieldBased()");
    lines.add("Weave()");
    lines.add("SwapFields()");
  } else if (!options.CheckBox_Input_SF && options.CheckBox_Output_SF) {
    lines.add("AssumeTFF()");
    lines.add("SeparateFields()");
  }
  return lines;
}

// The field lines of a view's own script. With deinterlacing on, the view opens the intermediate
// AVI, which already went through them; a second pass would weave or split the fields again.
LineBuffer viewFieldLines(const ConversionOptions& options) {
  return options.CheckBox_Output_DI ? LineBuffer() : fieldLines(options);
}

std::string histogramPath(const ClipPair& pair, View view) {
  return view == View::Left ? winpath::Folder(pair.LeftFile) + pair.HistFileL
                            : winpath::Folder(pair.RightFile) + pair.HistFileR;
}

// The histogram file of `view` as named from the script folder `scriptFolder`.
std::string histogramName(const ClipPair& pair, View view, const std::string& scriptFolder) {
  const std::string& file = view == View::Left ? pair.LeftFile : pair.RightFile;
  return winpath::RelativeFolder(scriptFolder, winpath::Folder(file)) +
         (view == View::Left ? pair.HistFileL : pair.HistFileR);
}

std::string colourLikeLine(const ClipPair& pair, View adjusted, const std::string& scriptFolder) {
  const View reference = adjusted == View::Left ? View::Right : View::Left;
  return "colourlike(\"" + histogramName(pair, adjusted, scriptFolder) + "\", \"" +
         histogramName(pair, reference, scriptFolder) + "\")";
}

// The histogram script lies in the last pair's folder, which need not be this pair's: every name
// in its block is a full path.
void appendHistogramBlock(const ConversionOptions& options, const ClipPair& pair,
                          const LineBuffer& leftShift, LineBuffer& hist) {
  // Halves of one file are measured each on its own half of that file, both cut alike (a
  // deinterlaced left view's intermediate AVI is resized as well).
  const bool split = splitsOneFile(options, pair);
  hist.add(split ? inputSourceLine(options, pair, View::Left, winpath::Folder(pair.LeftFile))
                 : viewSourceLine(options, pair, View::Left, winpath::Folder(pair.LeftFile)));
  hist.addAll(leftShift);
  if (split) {
    hist.addAll(viewSplitLines(options, View::Left));
  }
  hist.add("WriteHistogram(\"" + histogramPath(pair, View::Left) + "\",100)");
  hist.add(inputSourceLine(options, pair, View::Right, winpath::Folder(pair.RightFile)));
  if (split) {
    hist.addAll(viewSplitLines(options, View::Right));
  }
  hist.add("WriteHistogram(\"" + histogramPath(pair, View::Right) + "\",100)");
}

// "300 frames", or "at least 14 frames" for a count that was not taken further.
std::string framesText(long long frames, long long atLeast) {
  return (frames == atLeast ? "at least " : "") + std::to_string(frames) +
         (frames == 1 ? " frame" : " frames");
}

} // namespace

std::int64_t timeShiftOffset(const ConversionOptions& options, const ClipPair& pair) {
  const std::string& text = pair.Offset ? *pair.Offset : options.Edit_Offset;
  return text.empty() ? 0 : parseStrictInt(text);
}

void checkShiftedLengths(const ClipPair& pair, std::int64_t offset, long long leftFrames,
                         long long rightFrames, long long atLeast) {
  if (offset == 0) {
    return;
  }
  const long long dropped = offset > 0 ? offset : -offset;
  // Offset above 0: the right view drops its first frames and the left one is cut at its end.
  const long long leftNeeds = offset > 0 ? dropped + 2 : dropped + 1;
  const long long rightNeeds = offset > 0 ? dropped + 1 : dropped + 2;
  if (leftFrames >= leftNeeds && rightFrames >= rightNeeds) {
    return;
  }
  const std::string count = std::to_string(dropped);
  const auto why = [&](bool dropsStart) {
    return dropsStart ? "its first " + count + " frames are dropped"
                      : "its last " + count + " frames are cut";
  };
  throw UserError("Pair " + std::to_string(pair.Number) + " (\"" + pair.LeftFile + "\" and \"" +
                  pair.RightFile + "\"): the offset " + std::to_string(offset) +
                  " leaves too few frames. The left clip has " + framesText(leftFrames, atLeast) +
                  " and the right clip " + framesText(rightFrames, atLeast) +
                  "; with this offset the left one needs at "
                  "least " +
                  std::to_string(leftNeeds) + " (" + why(offset < 0) +
                  ") and the right one at least " + std::to_string(rightNeeds) + " (" +
                  why(offset > 0) +
                  "). Nothing was written. Give a smaller offset, or leave the "
                  "pair out.");
}

void appendAlignment(const ConversionOptions& options, ClipPair& pair, RunBuffers& run) {
  // The earliest stage of a pair, before any of its files is written.
  checkUserFrameRate(options);

  const LineBuffer shiftL = timeShiftLines(options, pair, View::Left);
  const LineBuffer shiftR = timeShiftLines(options, pair, View::Right);
  pair.ScriptL.addAll(shiftL);
  pair.ScriptR.addAll(shiftR);

  appendHistogramBlock(options, pair, shiftL, run.ScriptHist);
  if (options.RadioGroup_Colour_Match != kMatchNone) {
    run.HistogramFiles.push_back(histogramPath(pair, View::Left));
    run.HistogramFiles.push_back(histogramPath(pair, View::Right));
  }

  if (options.RadioGroup_Colour_Match == kMatchToLeft) {
    pair.ScriptR.add(colourLikeLine(pair, View::Right, pair.ViewFolderR));
  } else if (options.RadioGroup_Colour_Match == kMatchToRight) {
    pair.ScriptL.add(colourLikeLine(pair, View::Left, pair.ViewFolderL));
  }

  const LineBuffer cut = audioCutLines(options);
  pair.ScriptL.addAll(cut);
  pair.ScriptR.addAll(cut);

  const LineBuffer fields = fieldLines(options);
  const LineBuffer viewFields = viewFieldLines(options);
  pair.ScriptL.addAll(viewFields);
  pair.ScriptR.addAll(viewFields);
  pair.ScriptDeintL.addAll(fields);
  pair.ScriptDeintR.addAll(fields);
}

LineBuffer viewAlignmentLines(const ConversionOptions& options, const ClipPair& pair, View view) {
  LineBuffer lines = timeShiftLines(options, pair, view);
  lines.addAll(audioCutLines(options));
  lines.addAll(viewFieldLines(options));
  return lines;
}

} // namespace qm
