/*
 * Picks the settings folder in order: the executable's folder when marked portable, then an
 * absolute XDG_CONFIG_HOME, then .config under an absolute home, else nothing; it also derives the
 * shared sample folder.
 */
#include "platform/settingsfolder.h"

#include <system_error>

namespace qm {

SettingsFolder chooseSettingsFolder(const std::filesystem::path& exeFolder, bool exeFolderPortable,
                                    const std::string& xdgConfigHome, const std::string& home) {
  if (exeFolderPortable) {
    return {exeFolder, true};
  }
  // A relative $XDG_CONFIG_HOME is invalid and to be ignored.
  const std::filesystem::path xdg(xdgConfigHome);
  if (!xdgConfigHome.empty() && xdg.is_absolute()) {
    return {xdg / "quillmere", false};
  }
  const std::filesystem::path user(home);
  if (!home.empty() && user.is_absolute()) {
    return {user / ".config" / "quillmere", false};
  }
  return {{}, false};
}

std::filesystem::path sampleDataFolder(const std::filesystem::path& exeFolder) {
  // For exeFolder /usr/bin this gives /usr/share/quillmere.
  return exeFolder.parent_path() / "share" / "quillmere";
}

bool markedPortable(const std::filesystem::path& exeFolder) {
  std::error_code ec;
  // An error while checking counts as absent, so an unreadable folder reads as not portable.
  return std::filesystem::exists(exeFolder / "quillmere.ini", ec) ||
         std::filesystem::exists(exeFolder / kPortableMarker, ec);
}

} // namespace qm
