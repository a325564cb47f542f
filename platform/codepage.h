#pragma once

#include <optional>
#include <string>

namespace qm {

// The code page in which the command interpreter reads a batch file that this system starts. On
// Windows it is the OEM code page, in which the console the shell opens for a batch file starts.
// Elsewhere it is the OEM code page that Wine takes from the locale of its environment (LC_ALL,
// else LC_CTYPE, else LANG; a locale this system does not have counts as "C").
int batchFileCodePage();

// The OEM code page that Windows gives the locale named `locale` in the POSIX form
// ("de_DE.UTF-8", "sr_RS@latin", "C"): 437 for "C", "POSIX", an empty or an unknown name.
int oemCodePageOfLocale(const std::string& locale);

// `text`, the program's own text (UTF-8; on Windows the ANSI code page), in code page
// `codePage`; nothing when a character of it has no form there or the code page is not known.
std::optional<std::string> inCodePage(const std::string& text, int codePage);

} // namespace qm
