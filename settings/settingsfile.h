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

// Writes every stored option (each a key of the table of keys) into the settings or layout file
// at the Windows path `path`.
// Keys already in the file are replaced in place and every other line stays; a new file gets
// its sections and keys in the fixed order. The file is written whole and atomically: on
// failure UserError "Unable to write to <path>" is thrown and the earlier file stays as it was.
// A value holding a line break cannot be stored and is refused the same way, naming its key.
void SaveSettings(HostFiles& files, const std::string& path, const ConversionOptions& options);

// A value for one stored key, checked against the key's range: `key` is the key's place in the
// table of stored keys.
struct KeySetting {
  std::size_t key = 0;
  std::string value;
};

// Parses "SECTION.KEY=VALUE" (section and key as the settings file spells them, letter case
// aside) and checks VALUE against the key's range: an index is a whole number from 0 to its
// last item, a flag 0 or 1, a frame rate or count a whole number, a text one line. Throws
// UserError naming the key and its allowed values. The range of "Codec", the preset list, is
// checked by ApplyKeySetting.
KeySetting ParseKeySetting(const std::string& assignment);

// Applies `setting` to `options` as a settings file holding only that value would. Throws
// UserError when a "Codec" value lies beyond the `context.presetCount` presets.
void ApplyKeySetting(const KeySetting& setting, ConversionOptions& options,
                     const SettingsContext& context);

// What LoadSettingsAndWarnings found besides the options: the messages of LoadSettings, and
// one sentence for each value that the load clamps or ignores (an index out of range, a value
// that is not a number, a flag other than 0 or 1, a key it does not know in one of its
// sections), "[Output] Format=7 ...", in the order of the file. A frame rate that is not a
// number is one of the messages, not a warning.
struct LoadedSettings {
  std::vector<std::string> messages;
  std::vector<std::string> warnings;
};

// LoadSettings from one read of the file, with the warnings about the values it reads
// otherwise; none for a missing file. Throws UserError when the file exists but cannot be read.
LoadedSettings LoadSettingsAndWarnings(const HostFiles& files, const std::string& path,
                                       ConversionOptions& options, const SettingsContext& context);

// Every stored key, one block each: "[Section] Key", its type and allowed values, its default
// and what it does; the text of `quillmere-cli keys` and of the man page's list of keys.
std::string SettingsKeysText();

// The item names of the stored index that the window's control `control` holds, in order;
// empty for a control of no stored index, or one whose items are the preset list.
std::vector<std::string> SettingsKeyItems(const std::string& control);

// The controls and unit-level settings that the stored keys apply to, in the table's order.
std::vector<std::string> SettingsKeyControls();

} // namespace qm
