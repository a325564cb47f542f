#include "cli/clicommand.h"

#include "cli/convertarguments.h"

#include "batch/conversionbatch.h"
#include "platform/error.h"
#include "platform/shelllauncher.h"
#include "settings/presetstore.h"
#include "settings/settingsfile.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qm {
namespace {

std::filesystem::path executableFolder(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    self = std::filesystem::absolute(argv0, ec);
  }
  return self.parent_path();
}

// A path argument in its Windows form; a usage error when it is empty or no drive holds it.
std::string windowsPath(const std::string& arg, const DriveMap& map) {
  if (arg.empty()) {
    // Only an input file can be empty here: an empty --settings or --presets is the default.
    throw CLI::ValidationError("an empty --left or --right value names no file");
  }
  const auto win = windowsFormOf(arg, map);
  if (!win) {
    throw CLI::ValidationError("no drive holds \"" + arg + "\"; map one with --drive X:=DIR");
  }
  return *win;
}

// Answers the two input dialogs with the files named on the command line. As a dialog offers
// only files that exist, a missing one ends the run when its dialog is asked.
class ArgumentDialogs : public FileDialogs {
public:
  ArgumentDialogs(const HostFiles& files, std::optional<std::vector<std::string>> left,
                  std::optional<std::vector<std::string>> right)
      : m_files(files), m_left(std::move(left)), m_right(std::move(right)) {}

  std::optional<std::vector<std::string>> openFiles(const OpenDialogRequest& request) override {
    if (request.name == "OpenDialog_L") {
      return existing(m_left);
    }
    if (request.name == "OpenDialog_R") {
      return existing(m_right);
    }
    return std::nullopt;
  }
  std::optional<std::string> saveFile(const SaveDialogRequest&) override { return std::nullopt; }

private:
  const std::optional<std::vector<std::string>>&
  existing(const std::optional<std::vector<std::string>>& chosen) const {
    for (const auto& file : chosen.value_or(std::vector<std::string>{})) {
      if (!m_files.exists(file)) {
        throw UserError("Cannot open file \"" + file + "\". No such file or directory");
      }
    }
    return chosen;
  }

  const HostFiles& m_files;
  std::optional<std::vector<std::string>> m_left;
  std::optional<std::vector<std::string>> m_right;
};

int convert(const ConvertArguments& args, const std::filesystem::path& exeFolder, std::ostream& out,
            std::ostream& err) {
  DriveMap map = DriveMap::forThisSystem();
  for (const auto& drive : args.drives) {
    map.map(drive.letter, drive.folder);
  }
  HostFiles files(map);

  const auto exeFolderWin = map.toWindows(exeFolder);
  std::string exeWin = exeFolderWin.value_or("");
  if (exeWin.size() > 3 && exeWin.back() == '\\') {
    exeWin.pop_back();
  }
  ConversionOptions options = optionsAtStart(exeWin);

  PresetStore presets(files,
                      args.presets.empty() ? PresetPath(exeWin) : windowsPath(args.presets, map));
  const std::vector<std::string> presetNames = presets.names();

  const std::string settingsWin =
      args.settings.empty() ? SettingsPath(exeWin) : windowsPath(args.settings, map);
  if (!args.settings.empty() && !files.exists(settingsWin)) {
    throw UserError("Cannot open file \"" + settingsWin + "\". No such file or directory");
  }
  // A missing default settings file leaves the defaults, as at the window's first start.
  const SettingsContext context{exeWin, static_cast<int>(presetNames.size())};
  for (const auto& message : LoadSettings(files, settingsWin, options, context)) {
    err << message << "\n";
  }

  if (args.preset) {
    const auto it = std::find(presetNames.begin(), presetNames.end(), *args.preset);
    if (it == presetNames.end()) {
      throw UserError("There is no preset \"" + *args.preset + "\" in \"" + presets.path() + "\".");
    }
    options.ComboBox_FF_codec = static_cast<int>(it - presetNames.begin());
  }
  fillPresetFields(options, presets, presetNames);

  options.Edit_Offset = args.offset;
  options.Edit_import_picture_FR = args.pictureFr;
  if (args.ffmpegParams) {
    options.Edit_coding_presets = *args.ffmpegParams;
  }
  if (args.extension) {
    options.Edit_Video_Extension = *args.extension;
  }

  std::optional<std::vector<std::string>> left;
  if (!args.left.empty()) {
    left.emplace();
    for (const auto& file : args.left) {
      left->push_back(windowsPath(file, map));
    }
  }
  std::optional<std::vector<std::string>> right;
  if (!args.right.empty()) {
    right.emplace();
    for (const auto& file : args.right) {
      right->push_back(windowsPath(file, map));
    }
  }

  ArgumentDialogs dialogs(files, std::move(left), std::move(right));
  files.setWriteListener([&out](const std::string& path) { out << path << "\n" << std::flush; });
  ShellLauncher launcher(map,
                         args.wait ? StartedPrograms::KeepForWaiting : StartedPrograms::Detach);
  RunServices services{dialogs, files, args.noLaunch ? nullptr : &launcher, {}};
  RememberedFolders folders{options.PathLeft, options.PathRight, {}};
  const RunOutcome outcome = runConversion(options, services, folders);
  for (const auto& failure : outcome.launchFailures) {
    err << failure << "\n";
  }
  const std::vector<std::string> ended = launcher.waitForStarted();
  for (const auto& failure : ended) {
    err << failure << "\n";
  }
  if (outcome.end == RunOutcome::End::MvcMissing) {
    err << "The separated files of an MVC clip are missing: \"" << outcome.missingFile
        << "\" was not found.\n";
    return 3;
  }
  if (!outcome.launchFailures.empty()) {
    return 4;
  }
  return ended.empty() ? 0 : 5;
}

} // namespace

int runCli(int argc, char** argv, std::ostream& out, std::ostream& err) {
  const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  const CliParse parsed = parseCliArguments(arguments, out, err);
  if (!parsed.convert) {
    return parsed.exitStatus;
  }

  try {
    return convert(*parsed.convert, executableFolder(argc > 0 ? argv[0] : "quillmere-cli"), out,
                   err);
  } catch (const CLI::ValidationError& e) {
    err << e.what() << "\n";
    return 2;
  } catch (const UserError& e) {
    err << e.what() << "\n";
    return 1;
  }
}

} // namespace qm
