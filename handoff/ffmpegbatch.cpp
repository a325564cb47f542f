#include "handoff/ffmpegbatch.h"

#include "model/deshakenames.h"
#include "model/optionitems.h"

#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/shelllauncher.h"
#include "platform/winpath.h"

namespace qm {
namespace {

using winpath::Folder;
using winpath::Name;
using winpath::WithExt;

// The command interpreter expands "%" even between double quotes.
std::string batchText(const std::string& name) {
  std::string result;
  result.reserve(name.size());
  for (char c : name) {
    result += c;
    if (c == '%') {
      result += '%';
    }
  }
  return result;
}

std::string seenFrom(const std::string& folder, const std::string& path) {
  return winpath::RelativeFolder(folder, Folder(path)) + Name(path);
}

std::string ffmpegLine(const ConversionOptions& options, const std::string& batchFolder,
                       const EncoderCall& call) {
  std::string line = "\"" + batchText(ffmpegProgram(options)) + "\" -i \"" +
                     batchText(seenFrom(batchFolder, call.Input)) + "\"";
  if (call.Output.empty()) {
    line += " -f null /dev/null";
  } else {
    line += " " + options.Edit_coding_presets + " \"" +
            batchText(seenFrom(batchFolder, call.Output)) + "\"";
  }
  return line;
}

// Appends the calls that encode `script` of `pair` into `outputFolder`. `analysed` is false for
// the right output of views stabilised alike: it has no pass 1, and its pass 2 reads the log that
// the left output's pass 1, which runs before it, writes.
void addEncoding(const ConversionOptions& options, const ClipPair& pair, const std::string& script,
                 const std::string& outputFolder, RunBuffers& run, bool analysed = true) {
  const std::string output = outputFolder + WithExt(Name(script), options.Edit_Video_Extension);
  EncoderCall call{script, output, false, pair.Number};
  if (writesDeshakerPasses(options)) {
    call.DeshakerLog = DeshakerLogPath(pair.ScriptPathL, analysed ? script : pair.ScriptPathL);
    if (analysed) {
      EncoderCall analysis = call;
      analysis.Input = DeshakeName(script, 1);
      analysis.Output.clear();
      analysis.DeshakerPass = 1;
      run.FfmpegCalls.push_back(std::move(analysis));
    }
    call.Input = DeshakeName(script, 2);
    call.DeshakerPass = 2;
  }
  run.FfmpegCalls.push_back(std::move(call));
}

std::string codePageReason(int codePage) {
  return "the command interpreter reads the batch file in code page " + std::to_string(codePage) +
         ", which cannot express every character of it";
}

void checkSetting(const std::string& caption, const std::string& text, int codePage) {
  if (!inCodePage(text, codePage)) {
    throw UserError("The text of \"" + caption + "\" (\"" + text +
                    "\") cannot go into the ffmpeg batch file: " + codePageReason(codePage) +
                    ". Change the text or turn off \"Make ffmpeg *.bat file\".");
  }
}

void checkName(const std::string& file, const std::string& part, int codePage) {
  if (!inCodePage(part, codePage)) {
    throw UserError("The name of \"" + file +
                    "\" cannot go into the ffmpeg batch file: " + codePageReason(codePage) +
                    ". Rename the file or turn off \"Make ffmpeg *.bat file\".");
  }
}

} // namespace

std::string ffmpegProgram(const ConversionOptions& options) {
  if (options.Label_ffmpeg.empty() || options.Label_ffmpeg == " ") {
    return "ffmpeg.exe";
  }
  return options.Label_ffmpeg;
}

std::vector<std::string> ffmpegCallArguments(const ConversionOptions& options,
                                             const std::string& batchFolder,
                                             const EncoderCall& call) {
  std::vector<std::string> arguments{"-i", seenFrom(batchFolder, call.Input)};
  if (call.Output.empty()) {
    arguments.insert(arguments.end(), {"-f", "null", "/dev/null"});
  } else {
    for (std::string& parameter : splitWindowsCommandLine(options.Edit_coding_presets)) {
      arguments.push_back(std::move(parameter));
    }
    arguments.push_back(seenFrom(batchFolder, call.Output));
  }
  return arguments;
}

void checkBatchOptions(const ConversionOptions& options, int codePage) {
  checkSetting("Select ffmpeg.exe", ffmpegProgram(options), codePage);
  checkSetting("Parameters", options.Edit_coding_presets, codePage);
  checkSetting("Video extension", options.Edit_Video_Extension, codePage);
  checkSetting("File prefix", options.FilePrefix, codePage);
}

void checkBatchNames(const std::vector<std::string>& left, const std::vector<std::string>& right,
                     int codePage) {
  for (const std::string& file : left) {
    checkName(file, Name(file), codePage);
  }
  for (std::size_t i = 0; i < right.size(); ++i) {
    checkName(right[i], Name(right[i]), codePage);
    if (i < left.size()) {
      checkName(right[i], winpath::RelativeFolder(Folder(left[i]), Folder(right[i])), codePage);
    }
  }
}

LineBuffer batchFileLines(const RunBuffers& run, const std::string& batchFile) {
  LineBuffer lines;
  for (const std::string& line : run.BatLines.lines()) {
    auto converted = inCodePage(line, run.BatchCodePage);
    if (!converted) {
      throw UserError("Cannot create file \"" + batchFile + "\". " +
                      codePageReason(run.BatchCodePage) + ": " + line);
    }
    lines.add(std::move(*converted));
  }
  return lines;
}

std::string batchFilePath(const ClipPair& last) {
  return WithExt(last.MainScriptPath, ".bat");
}

std::string histogramScriptPath(const ClipPair& last) {
  return Folder(last.LeftFile) + WithExt(last.HistFileL, ".avs");
}

void appendFfmpegLines(const ConversionOptions& options, const ClipPair& pair, RunBuffers& run) {
  const std::string& main = pair.MainScriptPath;
  addEncoding(options, pair, main, Folder(main), run);
  if (options.RadioGroup_Output_Format == kOutputSeparate) {
    addEncoding(options, pair, pair.ScriptPathR, Folder(main), run, !deshakesBothAlike(options));
  }
}

void buildBatchFile(const ConversionOptions& options, const ClipPair& last, RunBuffers& run) {
  const std::string folder = Folder(batchFilePath(last));
  run.FfmpegLines.clear();
  for (const EncoderCall& call : run.FfmpegCalls) {
    run.FfmpegLines.add(ffmpegLine(options, folder, call));
  }
  run.BatLines.clear();
  run.BatLines.add("@echo off");
  run.BatLines.add(
      "REM Exact versions avisynth 2.5.8 and ffmpeg version 2.5.2 32-bit are required!");
  if (options.RadioGroup_Colour_Match != kMatchNone) {
    run.BatLines.add("REM First create histogram txt files");
    run.BatLines.add(ffmpegLine(options, folder, {histogramScriptPath(last), "", false}));
    run.BatLines.add("REM ");
    run.BatLines.add("REM Then create video files");
  }
  run.BatLines.addAll(run.FfmpegLines);
}

} // namespace qm
