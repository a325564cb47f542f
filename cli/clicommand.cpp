#include "cli/clicommand.h"

#include "batch/conversionbatch.h"
#include "platform/error.h"
#include "platform/shelllauncher.h"
#include "platform/winpath.h"
#include "settings/presetstore.h"
#include "settings/settingsfile.h"

#include <CLI/CLI.hpp>

#include <array>
#include <filesystem>
#include <optional>
#include <ostream>

namespace qm {
namespace {

// The options of `convert` that take exactly one value. Their value may begin with "-" (encoder
// parameters, a negative offset), which the parser would otherwise take for an option.
constexpr std::array kSingleValueOptions{"--settings", "--ffmpeg-params", "--extension",
                                         "--offset",   "--picture-fr",    "--presets",
                                         "--preset"};

struct ConvertArguments {
  std::string settings;
  std::optional<std::string> ffmpegParams;
  std::optional<std::string> extension;
  std::string offset = "0";
  std::string pictureFr = "25";
  std::vector<std::string> drives;
  std::string presets;
  std::optional<std::string> preset;
  bool noLaunch = false;
  std::vector<std::string> left;
  std::vector<std::string> right;
};

// Joins each single-value option with the token after it ("--offset -3" -> "--offset=-3"). An
// empty value stays a token of its own: the parser takes "--opt=" for "--opt" and would use the
// next argument as its value.
std::vector<std::string> joinSingleValues(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string token = argv[i];
    const std::string name = token.substr(0, token.find('='));
    const bool single = std::find(kSingleValueOptions.begin(), kSingleValueOptions.end(), name) !=
                        kSingleValueOptions.end();
    const bool joined = name.size() < token.size();
    if (!single || (!joined && i + 1 >= argc)) {
      args.push_back(token);
      continue;
    }
    const std::string value = joined ? token.substr(name.size() + 1) : argv[++i];
    if (value.empty()) {
      args.push_back(name);
      args.push_back(value);
    } else {
      args.push_back(name + "=" + value);
    }
  }
  return args;
}

std::filesystem::path executableFolder(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    self = std::filesystem::absolute(argv0, ec);
  }
  return self.parent_path();
}

bool isWindowsPath(const std::string& arg) {
  return winpath::IsAbsolute(arg) && arg.find('/') == std::string::npos;
}

// A path argument in its Windows form: Windows paths as they are, host paths made absolute and
// turned through the drive map.
std::string windowsPath(const std::string& arg, const DriveMap& map) {
  if (isWindowsPath(arg)) {
    return arg;
  }
  const auto win = map.toWindows(std::filesystem::absolute(arg).lexically_normal());
  if (!win) {
    throw CLI::ValidationError("no drive holds \"" + arg + "\"; map one with --drive X:=DIR");
  }
  return *win;
}

// Answers the two input dialogs with the files named on the command line.
class ArgumentDialogs : public FileDialogs {
public:
  ArgumentDialogs(std::optional<std::vector<std::string>> left,
                  std::optional<std::vector<std::string>> right)
      : m_left(std::move(left)), m_right(std::move(right)) {}

  std::optional<std::vector<std::string>> openFiles(const OpenDialogRequest& request) override {
    if (request.name == "OpenDialog_L") {
      return m_left;
    }
    if (request.name == "OpenDialog_R") {
      return m_right;
    }
    return std::nullopt;
  }
  std::optional<std::string> saveFile(const SaveDialogRequest&) override { return std::nullopt; }

private:
  std::optional<std::vector<std::string>> m_left;
  std::optional<std::vector<std::string>> m_right;
};

void addDrive(DriveMap& map, const std::string& mapping) {
  const bool ok = mapping.size() >= 4 && std::isalpha(static_cast<unsigned char>(mapping[0])) &&
                  mapping[1] == ':' && mapping[2] == '=';
  if (!ok) {
    throw CLI::ValidationError("--drive takes X:=DIR, not \"" + mapping + "\"");
  }
  map.map(mapping[0], std::filesystem::absolute(mapping.substr(3)).lexically_normal());
}

int convert(const ConvertArguments& args, const std::filesystem::path& exeFolder, std::ostream& out,
            std::ostream& err) {
  DriveMap map = DriveMap::forThisSystem();
  for (const auto& drive : args.drives) {
    addDrive(map, drive);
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

  ArgumentDialogs dialogs(std::move(left), std::move(right));
  files.setWriteListener([&out](const std::string& path) { out << path << "\n" << std::flush; });
  ShellLauncher launcher(map);
  RunServices services{dialogs, files, args.noLaunch ? nullptr : &launcher, {}};
  RememberedFolders folders{options.PathLeft, options.PathRight, {}};
  const RunOutcome outcome = runConversion(options, services, folders);
  for (const auto& failure : outcome.launchFailures) {
    err << failure << "\n";
  }
  if (outcome.end == RunOutcome::End::MvcMissing) {
    err << "The separated files of an MVC clip are missing: \"" << outcome.missingFile
        << "\" was not found.\n";
    return 3;
  }
  return 0;
}

} // namespace

int runCli(int argc, char** argv, std::ostream& out, std::ostream& err) {
  CLI::App app{"Quillmere: writes AviSynth scripts, an ffmpeg batch file and VirtualDub job lists "
               "that convert stereoscopic video between layouts.",
               "quillmere-cli"};
  app.require_subcommand(1);
  ConvertArguments args;
  auto* convertCommand = app.add_subcommand(
      "convert", "Run \"Convert files\" on the given inputs with the stored options.");
  convertCommand->add_option("--settings", args.settings,
                             "A settings or layout file (default: quillmere.ini beside the "
                             "program, when there is one)");
  convertCommand->add_option("--ffmpeg-params", args.ffmpegParams,
                             "Encoder parameters (default: those of the chosen preset)");
  convertCommand->add_option("--extension", args.extension,
                             "Extension of the encoded files, with its dot (default: the "
                             "chosen preset's)");
  convertCommand->add_option("--offset", args.offset, "Offset frames of the right view")
      ->capture_default_str();
  convertCommand->add_option("--picture-fr", args.pictureFr, "Frame rate of imported pictures")
      ->capture_default_str();
  convertCommand->add_option("--drive", args.drives, "Map a drive letter to a folder: X:=DIR");
  convertCommand->add_option("--presets", args.presets,
                             "The encoder preset file (default: quillmere.prs beside the program)");
  convertCommand->add_option("--preset", args.preset,
                             "The encoder preset whose parameters and extension the run uses "
                             "(default: the one the settings select)");
  convertCommand->add_flag("--no-launch", args.noLaunch, "Start neither ffmpeg nor VirtualDub");
  convertCommand->add_option("--left", args.left,
                             "The left (or only) input files, as the left dialog returns them");
  convertCommand->add_option("--right", args.right,
                             "The right input files, as the right dialog returns them");

  auto joined = joinSingleValues(argc, argv);
  std::reverse(joined.begin(), joined.end()); // CLI11 takes its arguments last first
  try {
    app.parse(joined);
  } catch (const CLI::ParseError& e) {
    return app.exit(e, out, err) == 0 ? 0 : 2;
  }

  try {
    return convert(args, executableFolder(argc > 0 ? argv[0] : "quillmere-cli"), out, err);
  } catch (const CLI::ValidationError& e) {
    err << e.what() << "\n";
    return 2;
  } catch (const UserError& e) {
    err << e.what() << "\n";
    return 1;
  }
}

} // namespace qm
