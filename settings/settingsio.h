#pragma once

#include "platform/hostfiles.h"
#include "platform/inifile.h"

#include <string>

// Disk access shared by the settings file, layouts and the preset store.
namespace qm::settingsio {

// The INI file at the Windows path `path`; an empty one when no file is there. A file that is not
// UTF-8 is ANSI text, read in the ANSI code page (ansiCodePage()). Throws UserError when a file is
// there but cannot be read.
IniFile readIni(const HostFiles& files, const std::string& path);

// Writes `ini` whole and atomically to `path`, as ANSI text when the ANSI code page holds every
// character of it and else as UTF-8 (textToStore()); on failure throws UserError
// "Unable to write to <path>" and the earlier file stays as it was.
void writeIni(HostFiles& files, const std::string& path, const IniFile& ini);

// The file `name` in the Windows folder `folder` (with or without a trailing separator).
std::string fileInFolder(const std::string& folder, const std::string& name);

// True when `text` holds a CR or LF, which would split its INI line in two.
bool holdsLineBreak(const std::string& text);

} // namespace qm::settingsio
