#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qm {

// `arguments` joined into one Windows command-line text that a program splits back into the
// same list (quoting and backslashes as the C runtime reads them).
std::string windowsCommandLine(const std::vector<std::string>& arguments);

// The arguments that a program's C runtime reads from the command-line text `text`: split at
// blanks outside double quotes, a doubled quote inside quotes is one quote, and backslashes count
// double only in front of a quote.
std::vector<std::string> splitWindowsCommandLine(const std::string& text);

// What a program's C runtime reads from the command-line text `text`, as
// splitWindowsCommandLine, and where the reading depends on the runtime or on what follows.
struct WindowsCommandLineReading {
  std::vector<std::string> arguments;
  // Where the double quote begins that the text ends inside of: text after it would join its
  // last argument. Nothing when the text ends outside double quotes.
  std::optional<std::size_t> openQuote;
  // Where the first doubled double quote inside double quotes begins. The runtimes since 2008
  // read it as a quote character and stay inside the quotes; older ones end the quotes there.
  std::optional<std::size_t> doubledQuote;
};
WindowsCommandLineReading readWindowsCommandLine(const std::string& text);

} // namespace qm
