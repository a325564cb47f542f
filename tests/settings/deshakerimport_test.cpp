/*
 * Tests the import of Deshaker pass settings from a VirtualDub .vcf file into the three
 * DeshakePart strings of ConversionOptions. Each test puts a file on the test drives, makes the
 * fake dialog answer with its path, and calls importDeshakerSettings. That call returns true only
 * when it replaced the parts. The settings line is the one right after the exact Deshaker filter
 * line. Its text up to the 24th vertical bar becomes parts 1a and 1b, the log value after that bar
 * is skipped, and the rest from the 25th bar to the closing quote becomes part 2.
 */
#include "settings/deshakerimport.h"

#include "platform/error.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::crlf;

const char* const kVcf = "C:\\vd\\deshake.vcf";

// The Deshaker head of pass 2, a log file as value 25, and the default tail.
const std::string kHead = "\"18|2|30|4|1|0|1|0|640|480|0|1|1000|1000|1000|1000|4|1|0|2|8|30|300|4|";
const std::string kTail =
    "|0|0|0|0|0|0|0|0|0|0|0|0|0|1|15|15|5|15|1|1|30|30|0|0|1|0|1|0|1|10|1000|1|64|0|0|20|5000|100|"
    "20|1\"";
const std::string kFilter = "VirtualDub.video.filters.Add(\"Deshaker v3.0\");";

std::string configLine(const std::string& settings) {
  return "VirtualDub.video.filters.instance[0].Config(" + settings + ");";
}

// Puts two unrelated lines before the body and gives the whole file CRLF line ends.
std::string vcf(const std::string& body) {
  return crlf("VirtualDub.audio.SetSource(1);\nVirtualDub.video.SetDepth(24, 24);\n" + body);
}

struct Parts {
  std::string a;
  std::string b;
  std::string tail;
};

// These values are set before each import, so a case that changes nothing shows up as these
// strings staying in place.
const Parts kEarlier{"\"earlier 1a|", "\"earlier 1b|", "|earlier 2\""};

TEST(DeshakerImport, CutsTheThreeParts) {
  const std::string defaultConfig = configLine(kHead + "C:\\temp\\Deshaker.log" + kTail);
  struct Case {
    const char* name;
    std::string file;
    Parts expected;
  };
  // Parts 1a and 1b differ only in the first character of the second value: 1a gets 1 and 1b gets
  // 2. In the default row, "18|2|" becomes "18|1|" and "18|2|". An empty second value has the
  // digit inserted. The log value between the 24th and 25th bar is dropped whatever it holds, and
  // the settings line need not be a Config call.
  const Case cases[] = {
      {"defaults of pass 2",
       vcf(kFilter + "\n" + defaultConfig + "\n"),
       {ConversionOptions::kDefaultDeshakePart1a, ConversionOptions::kDefaultDeshakePart1b,
        ConversionOptions::kDefaultDeshakePart2}},
      {"only the first of two filters",
       vcf(kFilter + "\n" + configLine("\"7|1|" + std::string(22, '|') + "log|x|y\"") + "\n" +
           kFilter + "\n" + defaultConfig + "\n"),
       {"\"7|1|" + std::string(22, '|'), "\"7|2|" + std::string(22, '|'), "|x|y\""}},
      {"long pass value keeps its other digits; any number of values after the log",
       vcf(kFilter + "\n" + configLine("\"18|19|" + std::string(22, '|') + "D:\\a b.log|5\"") +
           "\n"),
       {"\"18|19|" + std::string(22, '|'), "\"18|29|" + std::string(22, '|'), "|5\""}},
      {"empty pass value gets the digit",
       vcf(kFilter + "\n" + "(\"|" + std::string(23, '|') + "log|\")\n"),
       {"\"|1" + std::string(23, '|'), "\"|2" + std::string(23, '|'), "|\""}},
      {"last line without a line break",
       vcf(kFilter + "\n" + defaultConfig),
       {ConversionOptions::kDefaultDeshakePart1a, ConversionOptions::kDefaultDeshakePart1b,
        ConversionOptions::kDefaultDeshakePart2}},
  };
  for (const auto& c : cases) {
    test::TempDrives drives;
    drives.put(kVcf, c.file);
    test::FakeDialogs dialogs;
    dialogs.answer(std::vector<std::string>{kVcf});
    ConversionOptions options;
    options.DeshakePart1a = kEarlier.a;
    // Only DeshakePart1a is preset, yet all three parts are checked, so a successful import writes
    // every one of them.
    EXPECT_TRUE(importDeshakerSettings(dialogs, drives.files(), options)) << c.name;
    EXPECT_EQ(options.DeshakePart1a, c.expected.a) << c.name;
    EXPECT_EQ(options.DeshakePart1b, c.expected.b) << c.name;
    EXPECT_EQ(options.DeshakePart2, c.expected.tail) << c.name;
  }
}

TEST(DeshakerImport, WithoutTheFilterLineNothingChanges) {
  const std::string config = configLine(kHead + "log" + kTail);
  // Only an exact match of the filter line counts. Another version, a blank before or after the
  // line, or another letter case leave the file with no Deshaker filter, and so does an empty
  // file.
  const std::string files[] = {
      vcf(config + "\n"),
      vcf("VirtualDub.video.filters.Add(\"Deshaker v2.5\");\n" + config + "\n"),
      vcf(kFilter + " \n" + config + "\n"),
      vcf(" " + kFilter + "\n" + config + "\n"),
      vcf("virtualdub.video.filters.add(\"deshaker v3.0\");\n" + config + "\n"),
      "",
  };
  for (const auto& file : files) {
    test::TempDrives drives;
    drives.put(kVcf, file);
    test::FakeDialogs dialogs;
    dialogs.answer(std::vector<std::string>{kVcf});
    ConversionOptions options;
    options.DeshakePart1a = kEarlier.a;
    options.DeshakePart1b = kEarlier.b;
    options.DeshakePart2 = kEarlier.tail;
    const ConversionOptions before = options;
    EXPECT_FALSE(importDeshakerSettings(dialogs, drives.files(), options)) << file;
    // The comparison covers the whole of the options, not just the three parts.
    EXPECT_TRUE(options == before) << file;
  }
}

TEST(DeshakerImport, MalformedOrUnreadableFilesAreReported) {
  const std::string prefix =
      "The Deshaker settings in \"C:\\vd\\deshake.vcf\" cannot be imported: ";
  struct Case {
    const char* name;
    std::string file; // empty: no file at all
    std::string message;
  };
  // Part 1 must start at a double quote before the first bar, and part 2 must end at a double
  // quote after the 25th bar. A settings line with fewer than 25 bars is refused.
  const Case cases[] = {
      {"filter line last", vcf(kFilter + "\n"),
       prefix + "the file ends right after the line that adds the Deshaker filter."},
      {"no bar at all", vcf(kFilter + "\n" + "Config(\"18\");\n"),
       prefix + "its settings line has fewer than 25 vertical bars."},
      {"24 bars", vcf(kFilter + "\n" + configLine(kHead + "log\"") + "\n"),
       prefix + "its settings line has fewer than 25 vertical bars."},
      {"no quote", vcf(kFilter + "\n" + configLine(kHead.substr(1) + "log" + kTail) + "\n"),
       prefix + "its settings line has no double quote before its first vertical bar."},
      {"quote only after the first bar",
       vcf(kFilter + "\n" + "Config(18|\"2|" + std::string(23, '|') + "log|1\");\n"),
       prefix + "its settings line has no double quote before its first vertical bar."},
      {"no closing quote",
       vcf(kFilter + "\n" + configLine(kHead + "log" + kTail.substr(0, kTail.size() - 1)) + "\n"),
       prefix + "its settings line has no double quote after its 25th vertical bar."},
      {"no file", "", "Cannot open file \"C:\\vd\\deshake.vcf\". No such file or directory"},
  };
  for (const auto& c : cases) {
    test::TempDrives drives;
    // An empty file text means no file is put at all, which gives the open error instead of a
    // format error.
    if (!c.file.empty()) {
      drives.put(kVcf, c.file);
    }
    test::FakeDialogs dialogs;
    dialogs.answer(std::vector<std::string>{kVcf});
    ConversionOptions options;
    options.DeshakePart1a = kEarlier.a;
    options.DeshakePart1b = kEarlier.b;
    options.DeshakePart2 = kEarlier.tail;
    const ConversionOptions before = options;
    // The import must throw; any return from the call counts as a failure.
    try {
      importDeshakerSettings(dialogs, drives.files(), options);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const UserError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.name;
    }
    // A thrown error leaves every option as it was before the call.
    EXPECT_TRUE(options == before) << c.name;
  }
}

TEST(DeshakerImport, DialogAndCancel) {
  test::TempDrives drives;
  test::FakeDialogs dialogs;
  dialogs.answer(std::nullopt);
  ConversionOptions options;
  const ConversionOptions before = options;
  EXPECT_FALSE(importDeshakerSettings(dialogs, drives.files(), options));
  EXPECT_TRUE(options == before);
  // The import asks for exactly one file through an open dialog with these fields. A cancelled
  // dialog (nullopt) makes it return false with nothing changed.
  ASSERT_EQ(dialogs.openRequests.size(), 1u);
  EXPECT_EQ(dialogs.openRequests[0].name, "OpenDialog_Deshaker_vcf");
  EXPECT_EQ(dialogs.openRequests[0].title, "Select Deshaker VirtualDub vcf file");
  EXPECT_TRUE(dialogs.openRequests[0].filters.empty());
  EXPECT_EQ(dialogs.openRequests[0].initialFolder, "");
  EXPECT_FALSE(dialogs.openRequests[0].multiSelect);
}

} // namespace
} // namespace qm
