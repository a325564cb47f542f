#include "platform/nativetext_windows.h"
#include "platform/settingsfolder.h"

#include <cstdlib>
#include <system_error>

#include <windows.h>

namespace qm {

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

} // namespace qm
