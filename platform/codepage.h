#pragma once

#include "platform/linebuffer.h"

#include <cstddef>
#include <optional>
#include <string>

namespace qm {

// The code page in which the command interpreter reads a batch file that this system starts. On
// Windows it is the OEM code page, in which the console the shell opens for a batch file starts.
// Elsewhere it is the OEM code page that Wine takes from the locale of its environment (LC_ALL,
// else LC_CTYPE, else LANG; a locale this system does not have counts as "C").
int batchFileCodePage();

// The code page in which AviSynth reads a script and VirtualDub a job list or job script that
// this system starts: the ANSI code page. On Windows GetACP(); elsewhere the ANSI code page that
// Wine takes from the locale, chosen as for batchFileCodePage().
int ansiCodePage();

// The OEM code page that Windows gives the locale named `locale` in the POSIX form
// ("de_DE.UTF-8", "sr_RS@latin", "C"): 437 for "C", "POSIX", an empty or an unknown name.
int oemCodePageOfLocale(const std::string& locale);

// The ANSI code page that Windows gives the locale named `locale`, in the same form: 1252 for
// "C", "POSIX", an empty or an unknown name.
int ansiCodePageOfLocale(const std::string& locale);

// `text`, the program's own text (UTF-8), in code page `codePage` (65001: UTF-8 itself), never
// with a look-alike for a character; nothing when a character of it has no form there or the code
// page is not known.
std::optional<std::string> inCodePage(const std::string& text, int codePage);

// The first character of `text` (UTF-8) that code page `codePage` cannot express, as UTF-8 (a
// byte that starts no UTF-8 character: that byte); empty when inCodePage() takes the whole text.
std::string firstCharacterNotIn(const std::string& text, int codePage);

// How a message names `character` (UTF-8): itself and its code point, "\"é\" (U+00E9)".
std::string characterShown(const std::string& character);

// `bytes` read as text of code page `codePage`, in UTF-8; nothing when a byte has no character
// there or the code page is not known.
std::optional<std::string> fromCodePage(const std::string& bytes, int codePage);

// The bytes of the UTF-8 byte-order marks at the start of `text` (Notepad writes one), 3 a mark.
std::size_t byteOrderMarksAt(const std::string& text);

// True when `text` is well-formed UTF-8 (plain ASCII is).
bool isUtf8(const std::string& text);

// The text of a stored file in UTF-8: `bytes` as they are when they are UTF-8, else read in code
// page `codePage` (a file a Windows program saved as ANSI text); `bytes` unchanged when that code
// page has no character for one of them.
std::string storedText(const std::string& bytes, int codePage = ansiCodePage());

// The text to store for `text` (UTF-8) so that it keeps its meaning for Windows programs that
// read ANSI text as well as for storedText(): `text` in code page `codePage` when that page
// holds every character of it, else `text` as it is.
std::string textToStore(const std::string& text, int codePage = ansiCodePage());

// `lines` as `reader` reads file `file`: in code page `codePage`. Throws UserError "Cannot create
// file ..." naming the file, the first character the code page cannot express, and the code page.
LineBuffer linesInCodePage(const LineBuffer& lines, int codePage, const std::string& file,
                           const std::string& reader);

} // namespace qm
