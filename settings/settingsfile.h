#pragma once

#include "model/conversionoptions.h"
#include "platform/hostfiles.h"
#include "settings/toolpickers.h"

#include <string>
#include <vector>

namespace qm {

// What a settings load needs to know beyond the file: the executable's Windows folder (the
// default of both remembered folders) and the number of presets in the preset list (the
// range of the "Codec" index).
struct SettingsContext {
  std::string exeFolder;
  int presetCount = 0;
};

// The settings file of both front ends: quillmere.ini in the executable's Windows folder
// `exeFolder` (given without a trailing separator, as optionsAtStart takes it).
std::string SettingsPath(const std::string& exeFolder);

// Reads the settings or layout file at the Windows path `path` into `options`, key by key;
// a missing file leaves every stored option at its default. A "User FR Num" or "User FR Den"
// that is not a whole number keeps that value and is reported in the returned messages
// ("'<text>' is not a valid integer value"); the other keys still load. Afterwards the boxes
// that mirror stored values (the three .vcf boxes, Edit_Prefix, Edit_FR_Num, Edit_FR_Den)
// show what was loaded; a rejected frame-rate text stays in its box, as after a bad key press.
// Throws UserError when the file exists but cannot be read.
std::vector<std::string> LoadSettings(const HostFiles& files, const std::string& path,
                                      ConversionOptions& options, const SettingsContext& context);

// The same, and when the loaded ffmpeg location is not empty, its folder becomes the start
// folder of the ffmpeg picker in `pickers`.
std::vector<std::string> LoadSettings(const HostFiles& files, const std::string& path,
                                      ConversionOptions& options, const SettingsContext& context,
                                      PickerFolders& pickers);

// Writes the 52 stored options into the settings or layout file at the Windows path `path`.
// Keys already in the file are replaced in place and every other line stays; a new file gets
// its sections and keys in the fixed order. The file is written whole and atomically: on
// failure UserError "Unable to write to <path>" is thrown and the earlier file stays as it was.
// A value holding a line break cannot be stored and is refused the same way, naming its key.
void SaveSettings(HostFiles& files, const std::string& path, const ConversionOptions& options);

} // namespace qm
