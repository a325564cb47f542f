/*
 * Converts between an argument list and one Windows command-line text: windowsCommandLine quotes
 * each argument so that readWindowsCommandLine, which splits as the C runtime does, gives the same
 * list back, and splitWindowsCommandLine keeps just the arguments.
 */
#include "platform/windowsarguments.h"

namespace qm {

std::string windowsCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) {
      line += ' ';
    }
    // An empty argument must still be quoted, as "", or it would vanish on reading.
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
      line += argument;
      continue;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (char c : argument) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      // Backslashes count double only in front of a quote.
      line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
  }
  return line;
}

WindowsCommandLineReading readWindowsCommandLine(const std::string& text) {
  WindowsCommandLineReading reading;
  std::size_t i = 0;
  const auto blank = [&](std::size_t at) { return text[at] == ' ' || text[at] == '\t'; };
  while (true) {
    while (i < text.size() && blank(i)) {
      ++i;
    }
    if (i >= text.size()) {
      return reading;
    }
    std::string argument;
    bool quoted = false;
    while (i < text.size() && (quoted || !blank(i))) {
      std::size_t backslashes = 0;
      while (i < text.size() && text[i] == '\\') {
        ++backslashes;
        ++i;
      }
      if (i < text.size() && text[i] == '"') {
        // Before a quote, 2n backslashes give n; an odd count, such as three, gives one backslash
        // and a literal quote.
        argument.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          argument += '"';
        } else if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
          if (!reading.doubledQuote) {
            reading.doubledQuote = i;
          }
          argument += '"';
          ++i;
        } else {
          quoted = !quoted;
          // Holds the position of the quote still open, and is cleared when it closes.
          reading.openQuote = quoted ? std::optional(i) : std::nullopt;
        }
        ++i;
        continue;
      }
      // Backslashes not followed by a quote stay as they are.
      argument.append(backslashes, '\\');
      if (i < text.size() && (quoted || !blank(i))) {
        argument += text[i++];
      }
    }
    reading.arguments.push_back(std::move(argument));
  }
}

std::vector<std::string> splitWindowsCommandLine(const std::string& text) {
  return readWindowsCommandLine(text).arguments;
}

} // namespace qm
