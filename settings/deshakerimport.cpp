/*
 * Imports Deshaker settings from a VirtualDub .vcf file. importDeshakerSettings asks for a file
 * and reads it into lines; cutDeshakerSettings finds the line after the first exact filter line;
 * cutConfigLine splits that line at its vertical bars into the three option strings. Every
 * malformed shape ends in malformed(), which throws before any option is assigned.
 */
#include "settings/deshakerimport.h"

#include "platform/codepage.h"
#include "platform/error.h"

#include <optional>

namespace qm {
namespace {

// Compared with whole lines, so leading blanks or another version text make the file count as
// having no Deshaker filter.
const char* const kDeshakerFilterLine = "VirtualDub.video.filters.Add(\"Deshaker v3.0\");";

struct DeshakerParts {
  std::string part1a;
  std::string part1b;
  std::string part2;
};

[[noreturn]] void malformed(const std::string& fileName, const std::string& why) {
  throw UserError("The Deshaker settings in \"" + fileName + "\" cannot be imported: " + why);
}

// `head` (the quote and values 1 to 24) with the pass number, value 2, set to `digit`. Only the
// first character of the value is replaced; an empty value gets the digit put in, so that the
// bar after it, and with it the count of values, is kept.
std::string withPass(std::string head, char digit) {
  // The head begins with the quote and holds 24 bars, so the first bar is found and the next
  // character is value 2: "a|1|... gets the digit in place of 1, while "a||... becomes "a|2|....
  const auto at = head.find('|', 1) + 1;
  if (head[at] == '|') {
    head.insert(at, 1, digit);
  } else {
    head[at] = digit;
  }
  return head;
}

DeshakerParts cutConfigLine(const std::string& line, const std::string& fileName) {
  const auto firstBar = line.find('|');
  if (firstBar == std::string::npos) {
    malformed(fileName, "its settings line has fewer than 25 vertical bars.");
  }
  const auto quote = line.find('"');
  if (quote == std::string::npos || quote > firstBar) {
    malformed(fileName, "its settings line has no double quote before its first vertical bar.");
  }
  // Walks on from the first bar, counting bars, until bar24 rests on the 24th bar, or on the last
  // character when there are fewer.
  auto bar24 = firstBar;
  int count = 1;
  while (count < 24 && bar24 + 1 < line.size()) {
    ++bar24;
    if (line[bar24] == '|') {
      ++count;
    }
  }
  // With fewer than 24 bars the search is skipped, and the error still reports fewer than 25.
  const auto bar25 = count < 24 ? std::string::npos : line.find('|', bar24 + 1);
  if (bar25 == std::string::npos) {
    malformed(fileName, "its settings line has fewer than 25 vertical bars.");
  }
  const auto closing = line.find('"', bar25 + 1);
  if (closing == std::string::npos) {
    malformed(fileName, "its settings line has no double quote after its 25th vertical bar.");
  }
  // The head runs from the opening quote through the 24th bar, so both pass variants keep values 1
  // to 24 and that bar; part 2 runs from bar 25 through the closing quote.
  const std::string head = line.substr(quote, bar24 - quote + 1);
  return {withPass(head, '1'), withPass(head, '2'), line.substr(bar25, closing - bar25 + 1)};
}

std::optional<DeshakerParts> cutDeshakerSettings(const LineBuffer& lines,
                                                 const std::string& fileName) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != kDeshakerFilterLine) {
      continue;
    }
    // A filter line at the very end leaves no settings line to cut.
    if (i + 1 == lines.size()) {
      malformed(fileName, "the file ends right after the line that adds the Deshaker filter.");
    }
    return cutConfigLine(lines[i + 1], fileName);
  }
  return std::nullopt;
}

} // namespace

bool importDeshakerSettings(FileDialogs& dialogs, const HostFiles& files,
                            ConversionOptions& options) {
  OpenDialogRequest request;
  request.name = "OpenDialog_Deshaker_vcf";
  request.title = "Select Deshaker VirtualDub vcf file";
  const auto chosen = dialogs.openFiles(request);
  // Only the first chosen file is read.
  if (!chosen || chosen->empty()) {
    return false;
  }
  const std::string& file = chosen->front();
  // VirtualDub saves a .vcf file as ANSI text.
  const auto parts = cutDeshakerSettings(
      LineBuffer::fromText(storedText(files.readText(file, HostFiles::kMaxVcfBytes))), file);
  if (!parts) {
    return false;
  }
  options.DeshakePart1a = parts->part1a;
  options.DeshakePart1b = parts->part1b;
  options.DeshakePart2 = parts->part2;
  return true;
}

} // namespace qm
