/*
 * Builds the two preview lines shown before "Convert files". nextConvertSummary names the scripts
 * a run would write by passing each chosen pair through nameClipPair, touching no file, and adds
 * the batch file, the job lists and what is started. chosenToolsLine names the encoder programs
 * and asks HostFiles only whether they exist.
 */
#include "batch/nextconvert.h"

#include "batch/naming.h"
#include "handoff/ffmpegbatch.h"
#include "handoff/joblist.h"
#include "model/clippair.h"
#include "model/encoderstarts.h"
#include "model/optionitems.h"
#include "platform/winpath.h"

#include <algorithm>

namespace qm {
namespace {

const char* layoutWord(int output) {
  switch (output) {
  case kOutputSideBySide:
    return "side-by-side";
  case kOutputOverUnder:
    return "over-under";
  case kOutputMono:
    return "mono";
  // Any value other than the three named layouts reads as "separate".
  default:
    return "separate";
  }
}

// The names in `names`, at most three of them, and how many more there are.
std::string nameList(const std::vector<std::string>& names) {
  std::string text;
  // Five names a, b, c, d and e give "a, b, c and 2 more".
  const std::size_t shown = std::min<std::size_t>(names.size(), 3);
  for (std::size_t i = 0; i < shown; ++i) {
    text += (i > 0 ? ", " : "") + names[i];
  }
  if (names.size() > shown) {
    text += " and " + std::to_string(names.size() - shown) + " more";
  }
  return text;
}

std::string started(const ConversionOptions& o) {
  const EncoderStart start = windowStart(o);
  // A queue start is reported only when the queue has an encoder to run. Otherwise, as for any
  // other start, the line says what a launch would start.
  if (start == EncoderStart::Queue && encoderStarts(o, start).any()) {
    return "the queue encodes them";
  }
  const auto [ffmpeg, virtualDub] = encoderStarts(o, EncoderStart::Launch);
  if (ffmpeg && virtualDub) {
    return "ffmpeg and VirtualDub started";
  }
  if (ffmpeg || virtualDub) {
    return ffmpeg ? "ffmpeg started" : "VirtualDub started";
  }
  return "nothing started";
}

} // namespace

std::string nextConvertSummary(const ConversionOptions& o, const std::vector<std::string>& left,
                               const std::vector<std::string>& right) {
  const int output = o.RadioGroup_Output_Format;
  const bool separateInput = o.RadioGroup_Input_Format == kInputSeparate;
  const std::string scripts = std::string(layoutWord(output)) + " scripts";
  std::string text;
  std::string batchFile;
  const bool pictures = o.RadioGroup_Import_Options == kImportPictures;
  // A picture selection is one sequence and so one pair, and one-file input makes each left file a
  // pair. Separate input needs as many right files as left ones; otherwise it counts as none
  // chosen, so 3 left and 2 right files give the generic "Each pair" line.
  const std::size_t pairs = left.empty()                  ? 0
                            : pictures                    ? 1
                            : !separateInput              ? left.size()
                            : left.size() == right.size() ? left.size()
                                                          : 0;
  if (pairs == 0) {
    const std::string pattern =
        output == kOutputSeparate ? "name_L.avs, name_R.avs"
        : output == kOutputMono
            ? "name.avs"
            : std::string("name_") + (output == kOutputSideBySide ? "LR" : "OU") + ".avs";
    text = "Each pair -> " + scripts + " (" + pattern + ")";
    batchFile = "batch file";
  } else {
    std::vector<std::string> names;
    ClipPair pair;
    for (std::size_t i = 0; i < pairs; ++i) {
      // Each pair starts from a fresh ClipPair so nothing of the previous one carries over; after
      // the loop `pair` holds the last pair, whose batch file the line names.
      pair = ClipPair{};
      pair.LeftFile = left[i];
      pair.RightFile = separateInput && !pictures ? right[i] : left[i];
      nameClipPair(o, pair);
      if (output == kOutputSeparate) {
        names.push_back(winpath::Name(pair.ScriptPathL));
        names.push_back(winpath::Name(pair.ScriptPathR));
      } else {
        names.push_back(winpath::Name(pair.MainScriptPath));
      }
    }
    text = std::to_string(pairs) + (pairs == 1 ? " pair -> " : " pairs -> ") + scripts + " " +
           nameList(names);
    batchFile = "batch file " + winpath::Name(batchFilePath(pair));
  }
  text += o.CheckBox_ffmpeg_make ? "; " + batchFile : "; no batch file";
  if (o.CheckBox_VD_MakeJobs) {
    text += "; VirtualDub job lists";
  }
  return text + "; " + started(o);
}

std::string chosenToolsLine(const ConversionOptions& options, const HostFiles& files) {
  const auto shown = [&](const std::string& path) {
    return path + (files.exists(path) ? "" : " \u26A0 (missing)");
  };
  const std::string ffmpeg = ffmpegProgram(options);
  // A relative ffmpeg is not looked up: it is shown as taken from the PATH, and only an absolute
  // path can get the missing mark.
  std::string text =
      "ffmpeg: " + (winpath::IsAbsolute(ffmpeg) ? shown(ffmpeg) : ffmpeg + " (from the PATH)");
  const std::string virtualDub = virtualDubPath(options);
  text += "   VirtualDub: " + (virtualDub.empty() ? std::string("none (chosen with its .vcf files)")
                                                  : shown(virtualDub));
  return text;
}

} // namespace qm
