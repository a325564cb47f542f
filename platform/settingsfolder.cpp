#include "platform/settingsfolder.h"

#include <cstdlib>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace qm {

SettingsFolder chooseSettingsFolder(const std::filesystem::path& exeFolder, bool exeFolderWritable,
                                    const std::string& xdgConfigHome, const std::string& home) {
  if (exeFolderWritable) {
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

SettingsFolder settingsFolderForThisUser(const std::filesystem::path& exeFolder) {
#ifdef _WIN32
  const bool writable = _access(exeFolder.string().c_str(), 2) == 0;
#else
  const bool writable = ::access(exeFolder.c_str(), W_OK) == 0;
#endif
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  SettingsFolder chosen =
      chooseSettingsFolder(exeFolder, writable, xdg ? xdg : "", home ? home : "");
  if (!chosen.besideExecutable && !chosen.folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(chosen.folder, ec);
  }
  return chosen;
}

} // namespace qm
