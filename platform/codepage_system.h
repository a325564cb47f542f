#pragma once

#include <optional>
#include <string>

// What codepage.cpp asks of the system it runs on (codepage_posix.cpp, codepage_windows.cpp).
namespace qm {

// `text` (UTF-8) in code page `codePage`, which is not UTF-8; nothing unless all of it goes.
std::optional<std::string> encodedInCodePage(const std::string& text, int codePage);
// `bytes` of code page `codePage`, which is not UTF-8, as UTF-8; nothing unless all of it goes.
std::optional<std::string> decodedFromCodePage(const std::string& bytes, int codePage);

} // namespace qm
