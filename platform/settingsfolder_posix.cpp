/*
 * Reads XDG_CONFIG_HOME and HOME, passing an unset one as empty so that it is skipped, and creates
 * only a chosen configuration folder, never the executable's own folder or an empty path.
 */
#include "platform/settingsfolder.h"

#include <cstdlib>
#include <system_error>

namespace qm {

SettingsFolder settingsFolderForThisUser(const std::filesystem::path& exeFolder) {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  SettingsFolder chosen =
      chooseSettingsFolder(exeFolder, markedPortable(exeFolder), xdg ? xdg : "", home ? home : "");
  if (!chosen.besideExecutable && !chosen.folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(chosen.folder, ec);
  }
  return chosen;
}

} // namespace qm
