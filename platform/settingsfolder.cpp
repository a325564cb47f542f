#include "platform/settingsfolder.h"

#include <cstdlib>
#include <system_error>

#ifdef _WIN32
#include "platform/nativetext.h"

#include <windows.h>
#endif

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
  return exeFolder.parent_path() / "share" / "quillmere";
}

namespace {

// A copy is portable when its settings file or the marker already stands beside it; a writable
// folder alone says nothing (a per-user install into ~/.local/bin is writable).
bool markedPortable(const std::filesystem::path& exeFolder) {
  std::error_code ec;
  return std::filesystem::exists(exeFolder / "quillmere.ini", ec) ||
         std::filesystem::exists(exeFolder / kPortableMarker, ec);
}

} // namespace

#ifdef _WIN32

namespace {

std::string environmentText(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value != nullptr ? utf8OfWide(value) : std::string();
}

} // namespace

// Beside the program when it is a portable copy, else in the user's application data folder
// (%APPDATA%\quillmere).
SettingsFolder settingsFolderForThisUser(const std::filesystem::path& exeFolder) {
  if (markedPortable(exeFolder)) {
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

#endif

} // namespace qm
