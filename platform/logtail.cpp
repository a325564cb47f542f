#include "platform/logtail.h"

#include <vector>

namespace qm {

std::string lastLogLines(const std::string& log, std::size_t count, const std::string& leftOut) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : log + "\n") {
    if (c != '\n' && c != '\r') {
      line += c;
      continue;
    }
    if (line.find_first_not_of(" \t") != std::string::npos &&
        (leftOut.empty() || !line.starts_with(leftOut))) {
      lines.push_back(line);
    }
    line.clear();
  }
  std::string text;
  for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
    text += "\n  " + lines[i];
  }
  return text;
}

} // namespace qm
