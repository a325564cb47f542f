#include "cli/clicommand.h"

#include "cli/convertarguments.h"
#include "cli/exitstatus.h"
#include "cli/offsetcommand.h"
#include "cli/queuerun.h"

#include "batch/conversionsession.h"
#include "handoff/afterrun.h"
#include "model/optionitems.h"
#include "platform/commandline.h"
#include "platform/error.h"
#include "platform/jobprocess.h"
#include "platform/nativetext.h"
#include "platform/settingsfolder.h"
#include "platform/shelllauncher.h"
#include "platform/strictint.h"
#include "settings/presetstore.h"
#include "settings/settingsfile.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qm {
namespace {

// The path argument `arg` of `option` in its Windows form; a usage error when it is empty or no
// drive holds it.
std::string windowsPath(const char* option, const std::string& arg, const DriveMap& map) {
  if (arg.empty()) {
    // Only an input file can be empty here: an empty --settings or --presets is the default.
    throw CLI::ValidationError("an empty --left or --right value names no file");
  }
  const auto win = windowsFormOf(arg, map);
  if (!win) {
    throw CLI::ValidationError(std::string(option) + ": no drive holds \"" + arg +
                               "\"; map one with --drive X:=DIR");
  }
  return *win;
}

// A file named on the command line: when something other than a regular file is there, the
// message says what.
void checkNamedFile(const HostFiles& files, const std::string& winPath) {
  if (!files.exists(winPath) && files.present(winPath)) {
    (void)files.readText(winPath, 0); // throws, naming what is there
  }
}

// Runs `step`; a UserError it throws gets the name of `option` in front of its message, so that
// the user sees which argument it came from. With no option (a default) the message stays.
template <typename Step> auto fromOption(const char* option, Step&& step) {
  try {
    return step();
  } catch (const UserError& e) {
    if (option == nullptr) {
      throw;
    }
    throw UserError(std::string(option) + ": " + e.what());
  }
}

// The files named for one side (`option`): as a dialog offers only files that exist, a missing
// one ends the run, before any file is written.
void checkChosenFiles(const char* option, const HostFiles& files, const DriveMap& map,
                      const std::vector<std::string>& chosen) {
  fromOption(option, [&] {
    for (const auto& file : chosen) {
      if (!files.exists(file)) {
        checkNamedFile(files, file); // a folder, pipe or device: says which
        throw UserError("Cannot open file " + shownWithHost(map, file) +
                        ". No such file or directory");
      }
    }
  });
}

// The names of the --left-from or --right-from list `source` ("-": `in`): a regular file or a
// pipe (a list made on the fly) of at most HostFiles::kMaxListBytes; a folder or device is no
// list.
// A list saved as UTF-16 (Notepad's "Unicode") would give names of its raw bytes: it is named as
// such instead.
void refuseUtf16List(const std::string& option, const std::string& source,
                     const std::string& text) {
  const bool marked = text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF");
  if (!marked && text.find('\0') == std::string::npos) {
    return;
  }
  throw UserError(option + ": " + source +
                  (marked ? " is UTF-16 text (it starts with the UTF-16 byte-order mark)"
                          : " holds zero bytes, as UTF-16 text does") +
                  ". A list is read as UTF-8, one name a line: save it as UTF-8 and run again.");
}

std::vector<std::string> readNameList(const std::string& option, const std::string& source,
                                      std::istream& in) {
  if (source != "-") {
    const std::string text = readHostText(hostPathOf(source), "\"" + source + "\" of " + option,
                                          HostFiles::kMaxListBytes, ReadableKinds::FilesAndPipes);
    refuseUtf16List(option, "\"" + source + "\"", text);
    return namesOfList(text);
  }
  std::string text;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (text.size() > HostFiles::kMaxListBytes) {
      throw UserError("Cannot read the names of " + option + " from standard input. They are " +
                      "more than " + std::to_string(HostFiles::kMaxListBytes) +
                      " bytes, the most a list may hold here.");
    }
  }
  if (in.bad()) {
    throw UserError("Cannot read the names of " + option + " from standard input.");
  }
  refuseUtf16List(option, "standard input", text);
  return namesOfList(text);
}

// --encode and --wait promise encodes: a layout that hands nothing to an encoder is refused
// before the first file, so that no caller takes a run that wrote only scripts for an encode.
void checkSomethingToEncode(const ConvertArguments& args, const ConversionOptions& options) {
  if (args.encode && !startsAnEncoder(options, EncoderStart::Queue)) {
    throw UserError("--encode: There is nothing to encode: the layout makes neither the batch "
                    "file (\"Make ffmpeg *.bat file\", --make-batch-file) nor job lists (\"Make "
                    "VirtualDub Job file(s)\", --make-job-lists). Nothing was written.");
  }
  if (args.wait && !args.noLaunch && !startsAnEncoder(options, EncoderStart::Launch)) {
    throw UserError(
        "--wait: Nothing would be started to wait for: the layout starts neither the batch file "
        "(\"Make ffmpeg *.bat file\" with \"Execute ffmpeg\", --set \"Output.Execute FFmpeg=1\") "
        "nor VirtualDub (\"Make VirtualDub Job file(s)\" with \"Execute VirtualDub\", --set "
        "\"Output.Execute VirtualDub=1\"). Nothing was written.");
  }
}

// The options of a convert command: the defaults, the settings file, the presets, then the
// arguments, in that order; warnings about the settings file go to `err`. `filesRead` are the
// settings and preset files that were there to read.
struct ConvertSetup {
  ConversionOptions options;
  std::vector<std::string> filesRead;
};

ConvertSetup readConvertOptions(const ConvertArguments& args,
                                const std::filesystem::path& exeFolder, const DriveMap& map,
                                HostFiles& files, std::ostream& err) {
  const auto exeFolderWin = map.toWindows(exeFolder);
  std::string exeWin = exeFolderWin.value_or("");
  if (exeWin.size() > 3 && exeWin.back() == '\\') {
    exeWin.pop_back();
  }
  ConversionOptions options = optionsAtStart(exeWin);
  // The default settings and presets are where the window keeps them.
  const SettingsFolder stored = settingsFolderForThisUser(exeFolder);
  std::string storedWin = exeWin;
  if (!stored.besideExecutable && !stored.folder.empty()) {
    storedWin = map.toWindows(stored.folder).value_or(exeWin);
  }

  const bool autoOffset = args.offset == "auto";

  const char* presetsOption = args.presets.empty() ? nullptr : "--presets";
  std::string presetsWin = PresetPath(storedWin);
  if (!args.presets.empty()) {
    presetsWin = windowsPath("--presets", args.presets, map);
  } else if (!files.exists(presetsWin)) {
    // A user without presets of their own gets the samples installed with the program.
    if (const auto samples = map.toWindows(sampleDataFolder(exeFolder))) {
      if (files.exists(PresetPath(*samples))) {
        presetsWin = PresetPath(*samples);
      }
    }
  }
  PresetStore presets(files, presetsWin);
  fromOption(presetsOption, [&] { checkNamedFile(files, presets.path()); });
  const std::vector<std::string> presetNames =
      fromOption(presetsOption, [&] { return presets.names(); });

  const std::string settingsWin = args.settings.empty()
                                      ? SettingsPath(storedWin)
                                      : windowsPath("--settings", args.settings, map);
  const char* settingsOption = args.settings.empty() ? nullptr : "--settings";
  fromOption(settingsOption, [&] { checkNamedFile(files, settingsWin); });
  if (!args.settings.empty() && !files.exists(settingsWin)) {
    throw UserError("--settings: Cannot open file " + shownWithHost(map, settingsWin) +
                    ". No such file or directory");
  }
  // A missing default settings file leaves the defaults, as at the window's first start.
  const SettingsContext context{exeWin, static_cast<int>(presetNames.size())};
  const LoadedSettings loaded = fromOption(settingsOption, [&] {
    return LoadSettingsAndWarnings(files, settingsWin, options, context);
  });
  if (!loaded.warnings.empty()) {
    err << "Warning: " << shownWithHost(map, settingsWin)
        << " holds values that are read otherwise:\n";
    for (const auto& warning : loaded.warnings) {
      err << "  " << warning << ".\n";
    }
  }
  for (const auto& message : loaded.messages) {
    err << message << "\n";
  }
  std::vector<KeySetting> keys = args.keys;
  const struct {
    const std::optional<std::string>* given;
    const char* option;
    std::string ConversionOptions::*field;
  } tools[] = {{&args.ffmpeg, "--ffmpeg", &ConversionOptions::Label_ffmpeg},
               {&args.virtualDub2, "--virtualdub2", &ConversionOptions::Edit_VD2}};
  for (const auto& tool : tools) {
    if (*tool.given) {
      const std::string path = windowsPath(tool.option, **tool.given, map);
      keys.push_back(fromOption(tool.option, [&] { return KeySettingOf(tool.field, path); }));
    }
  }
  const std::string storedFfmpeg = options.Label_ffmpeg;
  const std::string storedVirtualDub2 = options.Edit_VD2;
  for (const KeySetting& key : keys) {
    fromOption("--set", [&] { ApplyKeySetting(key, options, context); });
  }
  // A program given here that is not a Windows program is refused as the window's pickers
  // refuse it, before any file is read for the run or written.
  const struct {
    const std::string* chosen;
    const std::string* stored;
    ToolPicker picker;
    const char* option;
  } programs[] = {{&options.Label_ffmpeg, &storedFfmpeg, ToolPicker::Ffmpeg,
                   args.ffmpeg ? "--ffmpeg" : "--set"},
                  {&options.Edit_VD2, &storedVirtualDub2, ToolPicker::VirtualDub2,
                   args.virtualDub2 ? "--virtualdub2" : "--set"}};
  for (const auto& program : programs) {
    if (*program.chosen != *program.stored) {
      fromOption(program.option,
                 [&] { checkPickedProgram(program.picker, *program.chosen, files); });
    }
  }

  if (args.preset) {
    const auto it = std::find(presetNames.begin(), presetNames.end(), *args.preset);
    // A name that is not there is a usage error, as an unknown layout name is.
    if (it == presetNames.end() && !files.exists(presets.path())) {
      throw CLI::ValidationError("--preset: There is no preset file " +
                                 shownWithHost(map, presets.path()) + " to find \"" + *args.preset +
                                 "\" in; name one with --presets.");
    }
    if (it == presetNames.end()) {
      std::string known;
      for (const std::string& name : presetNames) {
        known += (known.empty() ? "" : ", ") + ("\"" + name + "\"");
      }
      throw CLI::ValidationError(
          "--preset: There is no preset \"" + *args.preset + "\" in " +
          shownWithHost(map, presets.path()) +
          (known.empty() ? std::string("; it holds none.") : "; the presets are " + known + "."));
    }
    options.ComboBox_FF_codec = static_cast<int>(it - presetNames.begin());
  }
  fromOption(presetsOption, [&] { fillPresetFields(options, presets, presetNames); });

  // The pairs' own offsets stand in for this one.
  options.Edit_Offset = autoOffset ? "0" : args.offset;
  options.Edit_import_picture_FR = args.pictureFr;
  if (args.ffmpegParams) {
    options.Edit_coding_presets = *args.ffmpegParams;
  }
  if (args.extension) {
    options.Edit_Video_Extension = *args.extension;
  }

  ConvertSetup setup{std::move(options), {}};
  for (const std::string* read : {&settingsWin, &presets.path()}) {
    if (files.exists(*read)) {
      setup.filesRead.push_back(*read);
    }
  }
  return setup;
}

// The input files named by --left and --left-from, and by --right and --right-from, as Windows
// paths; nothing for a side with none.
std::pair<std::optional<std::vector<std::string>>, std::optional<std::vector<std::string>>>
namedInputs(const ConvertArguments& args, const DriveMap& map, std::istream& in) {
  if (args.leftFrom == "-" && args.rightFrom == "-") {
    throw CLI::ValidationError("--left-from and --right-from cannot both read standard input");
  }
  const auto inputs = [&](const std::vector<std::string>& given, const char* givenOption,
                          const std::string& from, const char* listOption) {
    std::optional<std::vector<std::string>> chosen;
    const std::vector<std::string> listed =
        from.empty() ? std::vector<std::string>{} : readNameList(listOption, from, in);
    if (given.empty() && listed.empty()) {
      return chosen;
    }
    chosen.emplace();
    chosen->reserve(given.size() + listed.size());
    for (const auto& file : given) {
      chosen->push_back(windowsPath(givenOption, file, map));
    }
    for (const auto& file : listed) {
      chosen->push_back(windowsPath(listOption, file, map));
    }
    return chosen;
  };
  std::optional<std::vector<std::string>> left =
      inputs(args.left, "--left", args.leftFrom, "--left-from");
  std::optional<std::vector<std::string>> right =
      inputs(args.right, "--right", args.rightFrom, "--right-from");
  return {std::move(left), std::move(right)};
}

// The files the lists name, as the window's input dialogs would give them: the left ones, then
// for separate input, once left files are chosen, the right ones. As a dialog offers only files
// that exist, a missing one ends the run, before any file is written.
InputFiles chosenFiles(const ConversionOptions& options,
                       std::optional<std::vector<std::string>> left,
                       std::optional<std::vector<std::string>> right, const HostFiles& files,
                       const DriveMap& map, RememberedFolders& folders) {
  InputFiles chosen;
  chosen.left = std::move(left).value_or(std::vector<std::string>{});
  checkChosenFiles("--left", files, map, chosen.left);
  if (!chosen.left.empty() && options.RadioGroup_Input_Format == kInputSeparate &&
      !options.CheckBox_MVC_Ref && right && !right->empty()) {
    checkChosenFiles("--right", files, map, *right);
    chosen.right = std::move(*right);
    folders.RightDialogFirstFile = chosen.right.front();
  }
  return chosen;
}

// After the run's files are written: its warnings, the layout, the failed starts, the wait for
// the started encoders (with --wait) or the encode queue (with --encode). Returns the exit
// status.
template <typename SaveLayout, typename AnnouncePrefix>
int finishConvert(const ConvertArguments& args, const ConversionOptions& options,
                  RunOutcome& outcome, ShellLauncher& launcher, const DriveMap& map,
                  std::ostream& err, const SaveLayout& saveLayout,
                  const AnnouncePrefix& announcePrefix) {
  for (const auto& warning : outcome.warnings) {
    err << "Warning: " << warning << "\n";
  }
  if (outcome.end == RunOutcome::End::Finished) {
    saveLayout();
  }
  bool startFailed = !outcome.launchFailures.empty();
  for (const auto& failure : outcome.launchFailures) {
    err << failure << "\n";
  }
  // A start put off until VirtualDub has ended happens in this process, which waits for it.
  for (const auto& file : launcher.pendingStarts()) {
    err << "Waiting for VirtualDub to end before starting \"" << file << "\".\n" << std::flush;
  }
  for (const auto& failure : launcher.waitForPendingStarts()) {
    err << failure << "\n";
    startFailed = true;
  }
  const std::vector<std::string> ended = launcher.waitForStarted();
  for (const auto& failure : ended) {
    err << failure << "\n";
  }
  if (outcome.end == RunOutcome::End::MvcMissing) {
    err << mvcMissingMessage(outcome.missingFile) << "\n";
    return exitCode(ExitStatus::MvcMissing);
  }
  if (startFailed) {
    return exitCode(ExitStatus::StartFailed);
  }
  if (args.encode && !outcome.encodeJobs.empty()) {
    announcePrefix();
    HostJobStarter starter(map);
    const int slots = args.jobs.value_or(encodeSlots(options));
    const bool terminal = &err == &std::cerr && standardErrorIsTerminal();
    if (!runEncodeQueue(std::move(outcome.encodeJobs), outcome.encodeLocks, starter, slots,
                        terminal, err)) {
      return exitCode(ExitStatus::EncodeFailed);
    }
  }
  return exitCode(ended.empty() ? ExitStatus::Done : ExitStatus::EncoderFailed);
}

int convert(const ConvertArguments& args, const std::filesystem::path& exeFolder, std::istream& in,
            std::ostream& out, std::ostream& err) {
  DriveMap map = DriveMap::forThisSystem();
  for (const auto& drive : args.drives) {
    map.map(drive.letter, drive.folder);
  }
  HostFiles files(map);
  ConvertSetup setup = readConvertOptions(args, exeFolder, map, files, err);
  const ConversionOptions& options = setup.options;
  auto [left, right] = namedInputs(args, map, in);

  // The layout is written after the run's files, so that every refusal of the run comes before
  // the first file; with no input files it is all the command writes.
  const std::string layoutWin =
      args.saveLayout.empty() ? std::string() : windowsPath("--save-layout", args.saveLayout, map);
  const auto saveLayout = [&] {
    if (!layoutWin.empty()) {
      fromOption("--save-layout", [&] { SaveSettings(files, layoutWin, options); });
      out << layoutWin << "\n" << std::flush;
    }
  };
  if (!layoutWin.empty() && !left && !right) {
    saveLayout();
    return exitCode(ExitStatus::Done);
  }

  checkSomethingToEncode(args, options);
  // Wine's first start in a new prefix makes it, which takes a while: said before it begins.
  const auto announcePrefix = [&map, &err] {
    if (const auto notice = winePrefixNotice(map)) {
      err << *notice << "\n" << std::flush;
    }
  };

  ShellLauncher launcher(map,
                         args.wait ? StartedPrograms::KeepForWaiting : StartedPrograms::Detach);
  FirstStartHook announcing(launcher, announcePrefix);
  RunServices services;
  // Each file is listed once it is written.
  services.written = [&out](const std::string& path) { out << path << "\n" << std::flush; };
  if (args.offset == "auto") {
    services.pairOffset = autoPairOffsets(options, map, args.offsetFallback, err);
  }
  services.pairFrameCounts = pairFrameCounter(options, map);
  services.replaceOutputs = [&args](const std::vector<std::string>&) { return args.replace; };
  services.keepOutputsHint = "Move or rename what is there, or give --replace to replace it.";
  // The run must not write over what it was configured from.
  services.filesRead = std::move(setup.filesRead);
  ConversionSession session(files, std::move(services));
  session.checkOptions(options);
  RememberedFolders folders{options.PathLeft, options.PathRight, {}};
  const InputFiles chosen =
      chosenFiles(options, std::move(left), std::move(right), files, map, folders);
  const EncoderStart start = args.encode     ? EncoderStart::Queue
                             : args.noLaunch ? EncoderStart::None
                                             : EncoderStart::Launch;
  RunOutcome outcome = session.run(options, chosen, folders, start);
  session.launch(outcome, announcing);
  return finishConvert(args, options, outcome, launcher, map, err, saveLayout, announcePrefix);
}

} // namespace

int runCli(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err) {
  int status = exitCode(ExitStatus::Failed);
  // What standard output carries: a listing (help, keys), which a reader may stop taking when it
  // has what it wants, or the result of a command.
  bool listing = false;
  std::string result = "the list of written files";
  try {
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    const CliParse parsed = parseCliArguments(arguments, out, err);
    if (parsed.offset) {
      result = "the offsets found";
      status = runOffsetCommand(*parsed.offset, out, err);
    } else if (!parsed.convert) {
      listing = true;
      result = "the text asked for";
      status = parsed.exitStatus;
    } else {
      status = convert(*parsed.convert, executableFolder(argc > 0 ? argv[0] : "quillmere-cli"), in,
                       out, err);
    }
  } catch (const CLI::ValidationError& e) {
    err << e.what() << "\n";
    status = exitCode(ExitStatus::Usage);
  } catch (const UserError& e) {
    err << e.what() << "\n";
    status = exitCode(ExitStatus::Failed);
  } catch (const std::bad_alloc&) {
    err << "The run stopped: there is not enough memory. The files written before are whole.\n";
    status = exitCode(ExitStatus::Failed);
  } catch (const std::exception& e) {
    err << "The run stopped on an unexpected error: " << e.what()
        << ". The files written before are whole.\n";
    status = exitCode(ExitStatus::Failed);
  } catch (...) {
    err << "The run stopped on an unexpected error. The files written before are whole.\n";
    status = exitCode(ExitStatus::Failed);
  }
  out.flush();
  if (out) {
    return status;
  }
  const bool readerGone = standardOutputReaderGone();
  // As other tools do: a reader that took what it wanted of a listing (| head -1) is no fault.
  if (listing && readerGone) {
    return status;
  }
  // The command's result is its output: losing it is a failure too.
  if (readerGone) {
    err << "Standard output was closed before " << result << " reached it"
        << (status == exitCode(ExitStatus::Done) ? "; the command itself went to its end.\n"
                                                 : ".\n");
  } else {
    err << "Cannot write " << result << " to standard output.\n";
  }
  if (status == exitCode(ExitStatus::Done)) {
    status = exitCode(ExitStatus::Failed);
  }
  return status;
}

int runCli(int argc, char** argv, std::ostream& out, std::ostream& err) {
  return runCli(argc, argv, std::cin, out, err);
}

} // namespace qm
