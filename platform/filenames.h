#pragma once

#include <string>

// Rules for the names the run writes into scripts, the batch file and job lists, and for how
// Windows reads a file name.
namespace qm::filenames {

// `winPath` as Windows resolves it, as a key: "." and ".." resolved, repeated separators
// ("\" or "/") merged, the dots and blanks that end a name dropped, and every letter in upper
// case as Windows and Wine compare names: every letter of the Basic Multilingual Plane with an
// upper-case form in Unicode (fullwidth forms, Greek with tonos, Roman numerals, circled
// letters...). Text that is not UTF-8 is read as Windows-1252.
std::string WindowsKey(const std::string& winPath);

// `name` with every control character shown as <CR>, <LF>, <TAB> or <0xNN>, for a message.
std::string Shown(const std::string& name);

// Throws UserError naming `path` and the character when `path` cannot stand between the double
// quotes of a script, batch-file or job-list line: a double quote, or any control character.
void CheckQuotable(const std::string& path);

// Throws UserError naming `path` and the character when Windows would read a name of `path`
// otherwise than it is written: one of : * ? < > | " after the drive, a name ending in a dot
// or a blank, or a last name that Windows reads as a device (CON, PRN, AUX, NUL, COM1 to COM9,
// LPT1 to LPT9, CONIN$, CONOUT$, in any case, with any extension, with blanks before the dot).
void CheckWindowsName(const std::string& path);

// Throws UserError naming the host path `hostPath` when one of its names holds a character that
// the Windows form would read differently (\ : * ? < > | "), ends in a dot or a blank, or is a
// device's (as for CheckWindowsName).
void CheckHostName(const std::string& hostPath);

} // namespace qm::filenames
