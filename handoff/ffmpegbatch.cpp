/*
 * Turns each clip pair's encodes into ffmpeg calls and turns those calls into a Windows batch file
 * or into argument lists for the encode queue. appendFfmpegLines records each pair's calls in
 * run.FfmpegCalls, with a Deshaker analysis pass ahead of its encode. buildBatchFile writes one
 * line per call into run.BatLines, after a histogram line when colour matching is on.
 * batchFileText then converts those lines to the batch code page and joins them.
 * ffmpegCallArguments reads the user's parameters as the command interpreter would and throws a
 * UserError for those that an argument list cannot reproduce.
 */
#include "handoff/ffmpegbatch.h"

#include "model/deshakenames.h"
#include "model/optionitems.h"

#include "handoff/batchtext.h"
#include "platform/codepage.h"
#include "platform/error.h"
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
  // Each "%" is doubled so the interpreter reads one literal percent sign: "50%.avs" becomes
  // "50%%.avs".
  for (char c : name) {
    result += c;
    if (c == '%') {
      result += '%';
    }
  }
  return result;
}

std::string quotedName(const std::string& name) {
  return "\"" + batchText(name) + "\"";
}

std::string seenFrom(const std::string& folder, const std::string& path) {
  // Gives the path's folder relative to `folder` followed by its name, so lines hold short paths
  // that only resolve when run from the batch file's folder.
  return winpath::RelativeFolder(folder, Folder(path)) + Name(path);
}

// What follows the encoder parameters on the line of `call`.
std::string afterParameters(const std::string& batchFolder, const EncoderCall& call) {
  // Shared by the batch line and by readBatchText, so the parameters are read against the same
  // quoted output name that follows them on the line.
  return " " + quotedName(seenFrom(batchFolder, call.Output));
}

std::string ffmpegLine(const ConversionOptions& options, const std::string& batchFolder,
                       const EncoderCall& call) {
  std::string line =
      quotedName(ffmpegProgram(options)) + " -i " + quotedName(seenFrom(batchFolder, call.Input));
  if (call.Output.empty()) {
    // A call without an output is an analysis pass (Deshaker pass 1 or the histogram pass), which
    // writes to the null muxer and produces no video file.
    line += " -f null /dev/null";
  } else {
    // The parameters go in unescaped: they are batch text the user writes, including any "%%" or
    // "^" escapes.
    line += " " + options.Edit_coding_presets + afterParameters(batchFolder, call);
  }
  return line;
}

// The problem `problem` of the encoder parameters `parameters` for the encode queue: what it is,
// what the batch file makes of it and what the user can write instead.
std::string parameterProblem(const std::string& parameters, const BatchTextProblem& problem) {
  struct Wording {
    std::string what;
    std::string which;
    std::string instead;
  };
  // Shared by the four operator issues, which differ only in what the operator does to the line.
  const auto operatorWording = [&](const std::string& effect) {
    return Wording{"\"" + problem.what + "\" outside double quotes", effect,
                   "Put the text between double quotes, or write \"^" + problem.what +
                       "\" for the character itself."};
  };
  const std::string percent = "Write \"%%\" for a percent sign.";
  Wording wording;
  switch (problem.issue) {
  case BatchTextIssue::CommandSeparator:
    wording = operatorWording("in the batch file ends ffmpeg's command and runs what follows as "
                              "a command of its own");
    break;
  case BatchTextIssue::Pipe:
    wording = operatorWording(
        "in the batch file hands what ffmpeg prints to what follows as a command of its own");
    break;
  case BatchTextIssue::InputRedirection:
    wording = operatorWording(
        "in the batch file makes ffmpeg read its input from the file named after it");
    break;
  case BatchTextIssue::OutputRedirection:
    wording =
        operatorWording("in the batch file writes what ffmpeg prints into the file named after it");
    break;
  case BatchTextIssue::Variable:
    // A match ending in ':' is the start of a variable's substitution or substring form, not a
    // whole "%name%" reference.
    wording = {"\"" + problem.what + "\"",
               problem.what.back() == ':'
                   ? "the batch file reads as the start of a part of the environment variable \"" +
                         problem.name + "\" and replaces as it runs (it drops \"" + problem.what +
                         "\" when the variable is not set, and under Wine the variable does not "
                         "hold what it holds on Windows)"
                   : "the batch file replaces with the value of the environment variable \"" +
                         problem.name +
                         "\" as it runs (nothing when it is not set, and under Wine not the value "
                         "it has on Windows)",
               percent};
    break;
  case BatchTextIssue::BatchArgument:
    wording = {"\"" + problem.what + "\"",
               "the batch file replaces with one of the arguments it is started with (\"%0\" "
               "with its own name)",
               percent};
    break;
  case BatchTextIssue::CaretBeforeQuote:
    wording = {"a caret before a double quote (\"^\"\") outside double quotes",
               "the command interpreters of Windows and of Wine read differently",
               "Leave the caret out."};
    break;
  case BatchTextIssue::UnclosedQuote:
    wording = {"a double quote without its closing one",
               "in the batch file takes the name of the output file into the quoted text",
               "Close the quotes."};
    break;
  case BatchTextIssue::UnclosedRuntimeQuote:
    wording = {"a double quote that ffmpeg reads as opening a quoted text without an end",
               "in the batch file joins the name of the output file to the last parameter (\\\" "
               "is a quote character to ffmpeg but a quote to the command interpreter)",
               "Close the quotes."};
    break;
  case BatchTextIssue::DoubledQuote:
    wording = {"two double quotes (\"\") inside double quotes",
               "the C runtimes of Windows programs read differently (as a quote character, "
               "within the quotes or ending them)",
               "Write \\\" for a double quote character."};
    break;
  }
  return "The ffmpeg parameters \"" + parameters + "\" hold " + wording.what + " (in \"" +
         problem.word + "\"), which " + wording.which +
         ". The encode queue starts ffmpeg itself and could not give it the arguments that the "
         "batch file gives it. " +
         wording.instead;
}

// Appends the calls that encode `script` of `pair` into `outputFolder`. `analysed` is false for
// the right output of views stabilised alike: it has no pass 1, and its pass 2 reads the log that
// the left output's pass 1, which runs before it, writes.
void addEncoding(const ConversionOptions& options, const ClipPair& pair, const std::string& script,
                 const std::string& outputFolder, RunBuffers& run, bool analysed = true) {
  // The output takes the script's name with the video extension, in `outputFolder`, so the left
  // and right encodes of a pair differ by their scripts' names.
  const std::string output = outputFolder + WithExt(Name(script), options.Edit_Video_Extension);
  EncoderCall call{script, output, false, pair.Number};
  if (writesDeshakerPasses(options)) {
    // For an unanalysed right output the log is named after the left script, so its pass 2 reads
    // the log written by the left output's pass 1.
    call.DeshakerLog = DeshakerLogPath(pair.ScriptPathL, analysed ? script : pair.ScriptPathL);
    if (analysed) {
      // The analysis copies the call's log and pair number but reads the pass-1 script and writes
      // no output.
      EncoderCall analysis = call;
      analysis.Input = DeshakeName(script, 1);
      analysis.Output.clear();
      analysis.DeshakerPass = 1;
      // Pushed before the pass-2 call, which keeps pass 1 ahead of the pass 2 that reads its log.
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
  // An empty setting, or one holding a single space, falls back to the bare program name
  // "ffmpeg.exe".
  if (options.Label_ffmpeg.empty() || options.Label_ffmpeg == " ") {
    return "ffmpeg.exe";
  }
  return options.Label_ffmpeg;
}

std::vector<std::string> ffmpegCallArguments(const ConversionOptions& options,
                                             const std::string& batchFolder,
                                             const EncoderCall& call) {
  // The program itself is left out, and the paths are relative to `batchFolder`, so the process
  // must be started in that folder.
  std::vector<std::string> arguments{"-i", seenFrom(batchFolder, call.Input)};
  if (call.Output.empty()) {
    arguments.insert(arguments.end(), {"-f", "null", "/dev/null"});
  } else {
    // Reading the parameters with the text that follows them lets readBatchText notice problems
    // that reach past them, such as an unclosed quote that would take in the output name.
    BatchTextReading parameters =
        readBatchText(options.Edit_coding_presets, afterParameters(batchFolder, call));
    if (parameters.problem) {
      throw UserError(parameterProblem(options.Edit_coding_presets, *parameters.problem));
    }
    for (std::string& parameter : parameters.arguments) {
      arguments.push_back(std::move(parameter));
    }
    // The output goes last, in the same place it has on the batch line.
    arguments.push_back(seenFrom(batchFolder, call.Output));
  }
  return arguments;
}

void checkBatchOptions(const ConversionOptions& options, int codePage) {
  // These texts appear in every batch line, so each must be expressible in the batch code page.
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
      // A right file is also reached through its folder as seen from the left file's folder, so
      // that relative part must fit the code page too.
      checkName(right[i], winpath::RelativeFolder(Folder(left[i]), Folder(right[i])), codePage);
    }
  }
}

std::string batchFileText(RunBuffers& run, const std::string& batchFile) {
  // Each line plus two bytes for "\r\n". This is only a reserve, because conversion may change the
  // sizes.
  std::size_t size = 0;
  for (const std::string& line : run.BatLines.lines()) {
    size += line.size() + 2;
  }
  std::string text;
  text.reserve(size);
  // Holds the size of the first line that is too long. The loop goes on, so a line that cannot be
  // converted is reported ahead of a length problem anywhere in the file.
  std::size_t tooLong = 0;
  for (const std::string& line : run.BatLines.lines()) {
    auto converted = inCodePage(line, run.BatchCodePage);
    if (!converted) {
      throw UserError("Cannot create file \"" + batchFile + "\". " +
                      codePageReason(run.BatchCodePage) + ": " + line);
    }
    // Measured after conversion, which is the byte count the interpreter actually reads.
    if (tooLong == 0 && converted->size() > kMaxBatchLine) {
      tooLong = converted->size();
    }
    text += *converted;
    text += "\r\n";
  }
  // The lines are consumed here, before the length error is thrown; a conversion error thrown
  // above leaves them in place.
  run.BatLines.clear();
  if (tooLong != 0) {
    throw UserError("A line of the batch file \"" + batchFile + "\" would be " +
                    std::to_string(tooLong) +
                    " characters long, and the command interpreter reads at most " +
                    std::to_string(kMaxBatchLine) +
                    ". Shorten the ffmpeg parameters, the location of ffmpeg or the names of the "
                    "files.");
  }
  return text;
}

std::string batchFilePath(const ClipPair& last) {
  // The batch file sits beside the main script, with the same name and ".bat".
  return WithExt(last.MainScriptPath, ".bat");
}

std::string histogramScriptPath(const ClipPair& last) {
  // The histogram script lies in the left file's folder, named after HistFileL with ".avs".
  return Folder(last.LeftFile) + WithExt(last.HistFileL, ".avs");
}

void appendFfmpegLines(const ConversionOptions& options, const ClipPair& pair, RunBuffers& run) {
  const std::string& main = pair.MainScriptPath;
  addEncoding(options, pair, main, Folder(main), run);
  if (options.RadioGroup_Output_Format == kOutputSeparate) {
    // With separate outputs the right script is also encoded into the main script's folder. It
    // gets no pass 1 of its own when both views are stabilised alike.
    addEncoding(options, pair, pair.ScriptPathR, Folder(main), run, !deshakesBothAlike(options));
  }
}

void buildBatchFile(const ConversionOptions& options, const ClipPair& last, RunBuffers& run) {
  const std::string folder = Folder(batchFilePath(last));
  // FfmpegLines is rebuilt from FfmpegCalls on every build, so calling this again does not
  // duplicate lines.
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
    // The histogram call has an empty output, which gives it the null-muxer form.
    run.BatLines.add(ffmpegLine(options, folder, {histogramScriptPath(last), "", false}));
    run.BatLines.add("REM ");
    run.BatLines.add("REM Then create video files");
  }
  // The ffmpeg lines come after the header and the histogram line, in the order of
  // run.FfmpegCalls.
  run.BatLines.addAll(std::move(run.FfmpegLines));
}

} // namespace qm
