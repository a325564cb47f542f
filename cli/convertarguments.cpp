#include "cli/convertarguments.h"

#include "platform/winpath.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <ostream>

namespace qm {
namespace {

// The options of `convert` that take exactly one value. Their value may begin with "-" (encoder
// parameters, a negative offset), which the parser would otherwise take for an option.
constexpr std::array kSingleValueOptions{"--settings", "--ffmpeg-params", "--extension",
                                         "--offset",   "--picture-fr",    "--presets",
                                         "--preset"};

// Joins each single-value option with the token after it ("--offset -3" -> "--offset=-3"). An
// empty value stays a token of its own: the parser takes "--opt=" for "--opt" and would use the
// next argument as its value.
std::vector<std::string> joinSingleValues(const std::vector<std::string>& tokens) {
  std::vector<std::string> args;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    const std::string name = token.substr(0, token.find('='));
    const bool single = std::find(kSingleValueOptions.begin(), kSingleValueOptions.end(), name) !=
                        kSingleValueOptions.end();
    const bool joined = name.size() < token.size();
    if (!single || (!joined && i + 1 >= tokens.size())) {
      args.push_back(token);
      continue;
    }
    const std::string value = joined ? token.substr(name.size() + 1) : tokens[++i];
    if (value.empty()) {
      args.push_back(name);
      args.push_back(value);
    } else {
      args.push_back(name + "=" + value);
    }
  }
  return args;
}

bool isWindowsPath(const std::string& arg) {
  return winpath::IsAbsolute(arg) && arg.find('/') == std::string::npos;
}

} // namespace

CliParse parseCliArguments(const std::vector<std::string>& arguments, std::ostream& out,
                           std::ostream& err) {
  CLI::App app{"Quillmere: writes AviSynth scripts, an ffmpeg batch file and VirtualDub job lists "
               "that convert stereoscopic video between layouts.",
               "quillmere-cli"};
  app.require_subcommand(1);
  ConvertArguments args;
  std::vector<std::string> drives;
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
  convertCommand->add_option("--drive", drives, "Map a drive letter to a folder: X:=DIR");
  convertCommand->add_option("--presets", args.presets,
                             "The encoder preset file (default: quillmere.prs beside the program)");
  convertCommand->add_option("--preset", args.preset,
                             "The encoder preset whose parameters and extension the run uses "
                             "(default: the one the settings select)");
  convertCommand->add_flag("--no-launch", args.noLaunch, "Start neither ffmpeg nor VirtualDub");
  convertCommand->add_flag("--wait", args.wait,
                           "Wait for the started encoders; exit status 5 when one of them "
                           "failed");
  convertCommand->add_option("--left", args.left,
                             "The left (or only) input files, as the left dialog returns them");
  convertCommand->add_option("--right", args.right,
                             "The right input files, as the right dialog returns them");

  auto joined = joinSingleValues(arguments);
  std::reverse(joined.begin(), joined.end()); // CLI11 takes its arguments last first
  try {
    app.parse(joined);
  } catch (const CLI::ParseError& e) {
    return {std::nullopt, app.exit(e, out, err) == 0 ? 0 : 2};
  }

  for (const auto& mapping : drives) {
    const bool ok = mapping.size() >= 4 && std::isalpha(static_cast<unsigned char>(mapping[0])) &&
                    mapping[1] == ':' && mapping[2] == '=';
    if (!ok) {
      err << "--drive takes X:=DIR, not \"" << mapping << "\"\n";
      return {std::nullopt, 2};
    }
    args.drives.push_back(
        {mapping[0], std::filesystem::absolute(mapping.substr(3)).lexically_normal()});
  }
  return {std::move(args), 0};
}

std::optional<std::string> windowsFormOf(const std::string& arg, const DriveMap& map) {
  if (isWindowsPath(arg)) {
    return arg;
  }
  if (arg.empty()) {
    return std::nullopt; // names no file; std::filesystem::absolute would throw
  }
  return map.toWindows(std::filesystem::absolute(arg).lexically_normal());
}

} // namespace qm
