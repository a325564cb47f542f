#pragma once

#include <filesystem>
#include <string>

namespace qm {

// Text inside the program is UTF-8; a host path is made from it and read back through these, so
// that on Windows every name reaches the system as UTF-16 (never through the ANSI code page).
std::filesystem::path hostPathOf(const std::string& utf8);
std::string utf8Of(const std::filesystem::path& hostPath);

// The folder of the running program's file (argv0 when the system cannot tell).
std::filesystem::path executableFolder(const char* argv0);

} // namespace qm
