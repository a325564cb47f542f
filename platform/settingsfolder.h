#pragma once

#include <filesystem>
#include <string>

namespace qm {

// Where the settings and preset files live.
struct SettingsFolder {
  std::filesystem::path folder;
  bool besideExecutable = false; // false: the user's configuration folder
};

// The file whose presence beside the programs marks a portable copy (a build tree places one).
inline constexpr const char* kPortableMarker = "quillmere.portable";

// The folder of the settings and presets: `exeFolder` itself when `exeFolderPortable` (a
// settings file or the portable marker is already there: a portable copy, a build tree), else
// "quillmere" in the user's configuration folder: `xdgConfigHome` when it is an absolute path,
// else ".config" in `home`. Empty when none of them is usable.
SettingsFolder chooseSettingsFolder(const std::filesystem::path& exeFolder, bool exeFolderPortable,
                                    const std::string& xdgConfigHome, const std::string& home);

// Whether the copy in `exeFolder` is portable: its settings file or the marker already stands
// beside it (a writable folder alone says nothing: a per-user install into ~/.local/bin is
// writable).
bool markedPortable(const std::filesystem::path& exeFolder);

// The same for this process (one source per system): looks for quillmere.ini or the portable marker
// in `exeFolder` and reads $XDG_CONFIG_HOME and $HOME (on Windows %APPDATA%). A configuration
// folder is created when it is missing; a failure to create it shows later, when the settings are
// saved.
SettingsFolder settingsFolderForThisUser(const std::filesystem::path& exeFolder);

// Where an installed copy keeps the files it shares with every user (the sample presets):
// share/quillmere beside the `exeFolder` bin folder.
std::filesystem::path sampleDataFolder(const std::filesystem::path& exeFolder);

} // namespace qm
