#include "platform/settingsfolder.h"

#include <cstdlib>
#include <system_error>

#ifdef _WIN32
#include "platform/nativetext.h"

#include <windows.h>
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

#ifdef _WIN32

namespace {

// Windows tells whether a folder may be written to only by trying: the read-only attribute of a
// folder means something else, and Program Files refuses files through its access list.
bool folderWritable(const std::filesystem::path& folder) {
  const std::filesystem::path probe =
      folder / hostPathOf("~qm" + std::to_string(GetCurrentProcessId()) + "-probe.tmp");
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  CloseHandle(file);
  return true;
}

std::string environmentText(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value != nullptr ? utf8OfWide(value) : std::string();
}

} // namespace

// Beside the program when its folder may be written to, else in the user's application data
// folder (%APPDATA%\quillmere).
SettingsFolder settingsFolderForThisUser(const std::filesystem::path& exeFolder) {
  if (folderWritable(exeFolder)) {
    return {exeFolder, true};
  }
  const std::filesystem::path appData = hostPathOf(environmentText(L"APPDATA"));
  if (appData.empty() || !appData.is_absolute()) {
    return {{}, false};
  }
  SettingsFolder chosen{appData / "quillmere", false};
  std::error_code ec;
  std::filesystem::create_directories(chosen.folder, ec);
  return chosen;
}

#else

SettingsFolder settingsFolderForThisUser(const std::filesystem::path& exeFolder) {
  const bool writable = ::access(exeFolder.c_str(), W_OK) == 0;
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

#endif

} // namespace qm
