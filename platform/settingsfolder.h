#pragma once

#include <filesystem>
#include <string>

namespace qm {

// Where the settings and preset files live.
struct SettingsFolder {
  std::filesystem::path folder;
  bool besideExecutable = false; // false: the user's configuration folder
};

// The folder of the settings and presets: `exeFolder` itself when `exeFolderWritable` (a build
// tree, a portable copy), else "quillmere" in the user's configuration folder: `xdgConfigHome`
// when it is an absolute path, else ".config" in `home`. Empty when none of them is usable.
SettingsFolder chooseSettingsFolder(const std::filesystem::path& exeFolder, bool exeFolderWritable,
                                    const std::string& xdgConfigHome, const std::string& home);

// The same for this process: asks the system whether `exeFolder` is writable and reads
// $XDG_CONFIG_HOME and $HOME. A configuration folder is created when it is missing; a failure
// to create it shows later, when the settings are saved.
SettingsFolder settingsFolderForThisUser(const std::filesystem::path& exeFolder);

} // namespace qm
