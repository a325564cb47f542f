#pragma once

#include "cli/offsetcommand.h"
#include "platform/drivemap.h"
#include "settings/settingsfile.h"

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace qm {

// One --drive X:=DIR: the drive letter as given and DIR made absolute and normal.
struct DriveArgument {
  char letter = 0;
  std::filesystem::path folder;
};

// The options of `quillmere-cli convert` as given on the command line.
struct ConvertArguments {
  std::string settings;
  std::optional<std::string> ffmpegParams;
  std::optional<std::string> extension;
  std::string offset = "0"; // a number, or "auto": each pair's own
  // With --offset auto: the offset of a pair whose offset is not found.
  std::optional<std::string> offsetFallback;
  std::string pictureFr = "25";
  std::vector<DriveArgument> drives;
  std::string presets;
  std::optional<std::string> preset;
  bool noLaunch = false;
  bool wait = false;
  // --encode: run the encodes through the encode queue, --jobs of them at once (none: as many
  // as the machine has cores).
  bool encode = false;
  std::optional<int> jobs;
  // --replace: the encodes of --encode may write over outputs that exist (else the run stops
  // before its first file, naming them).
  bool replace = false;
  std::vector<std::string> left;
  std::vector<std::string> right;
  // --left-from / --right-from: files of further input names, one a line; "-" is standard
  // input.
  std::string leftFrom;
  std::string rightFrom;
  // Stored keys set on the command line, checked against their ranges, in the order they apply
  // after the settings file: those of --set, then those of the named options (--output...).
  std::vector<KeySetting> keys;
  // --ffmpeg and --virtualdub2: tool locations, turned into their Windows form by the run.
  std::optional<std::string> ffmpeg;
  std::optional<std::string> virtualDub2;
  // --save-layout: the file that receives the resulting layout before the run.
  std::string saveLayout;
};

// What the command line asks for: the arguments of a conversion to run or of offsets to find,
// or, when the parse already ended the command (help, usage error), the exit status it ends
// with.
struct CliParse {
  std::optional<ConvertArguments> convert;
  int exitStatus = 0;
  std::optional<OffsetArguments> offset = {};
};

// Parses `arguments` (the command line after the program name). Help and the list of settings
// keys (`keys`) go to `out`; a usage error, also a --drive that is not X:=DIR, an --offset
// that is not a whole number, a layout name or a --set value out of range, is written to `err`
// and ends with status 2. Reads no file and starts nothing.
CliParse parseCliArguments(const std::vector<std::string>& arguments, std::ostream& out,
                           std::ostream& err);

// The names of a --left-from or --right-from list: one a line, with CR LF or LF line ends; empty
// lines and UTF-8 byte-order marks at its start are skipped.
std::vector<std::string> namesOfList(const std::string& text);

} // namespace qm
