#include "settings/settingsio.h"

#include "platform/codepage.h"
#include "platform/error.h"

namespace qm::settingsio {

IniFile readIni(const HostFiles& files, const std::string& path) {
  // Only a regular file is read: a folder, pipe or device where the file should be leaves the
  // defaults, as no file does (a front end that was given the name says what is there).
  if (!files.exists(path)) {
    return {};
  }
  std::string text = files.readText(path, HostFiles::kMaxSettingsBytes);
  // Notepad starts a UTF-8 file with a byte-order mark; without this the first section's name
  // would carry it and never match. Every leading mark goes, so that a file read and written
  // back reads the same.
  text.erase(0, byteOrderMarksAt(text));
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    throw UserError("Cannot read file \"" + path +
                    "\". It is UTF-16 text, which this program does not read: save it as ANSI "
                    "or UTF-8 text.");
  }
  // The earlier Windows program saved its files as ANSI text.
  return IniFile::fromText(storedText(text));
}

void writeIni(HostFiles& files, const std::string& path, const IniFile& ini) {
  try {
    // ANSI text as the earlier Windows program reads it, where the code page holds every
    // character; else UTF-8, which loses none.
    files.writeText(path, textToStore(ini.toText()));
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
