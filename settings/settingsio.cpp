#include "settings/settingsio.h"

#include "platform/error.h"

namespace qm::settingsio {

IniFile readIni(const HostFiles& files, const std::string& path) {
  if (!files.exists(path)) {
    return {};
  }
  return IniFile::fromText(files.readText(path));
}

void writeIni(HostFiles& files, const std::string& path, const IniFile& ini) {
  try {
    files.writeText(path, ini.toText());
  } catch (const UserError&) {
    throw UserError("Unable to write to " + path);
  }
}

std::string fileInFolder(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '\\') {
    return folder + name;
  }
  return folder + "\\" + name;
}

bool holdsLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

} // namespace qm::settingsio
