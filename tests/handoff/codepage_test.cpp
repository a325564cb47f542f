#include "runfixture.h"

#include "platform/codepage.h"
#include "platform/error.h"
#include "support/runharness.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

TEST(CodePage, OfTheLocaleAsWindowsGivesIt) {
  const std::vector<std::pair<std::string, int>> cases{
      {"C", 437},           {"POSIX", 437},       {"", 437},
      {"C.UTF-8", 437},     {"en_US.UTF-8", 437}, {"en_GB.UTF-8", 850},
      {"de_DE.UTF-8", 850}, {"fr_CA", 850},       {"pl_PL.UTF-8", 852},
      {"sr_RS@latin", 852}, {"sr_RS", 855},       {"ru_RU.UTF-8", 866},
      {"el_GR.UTF-8", 737}, {"tr_TR.UTF-8", 857}, {"ja_JP.UTF-8", 932},
      {"zh_CN.UTF-8", 936}, {"zh_TW.UTF-8", 950}, {"ko_KR.UTF-8", 949},
      {"xx_YY", 437},       {"english", 437},
  };
  for (const auto& [locale, codePage] : cases) {
    EXPECT_EQ(oemCodePageOfLocale(locale), codePage) << locale;
  }
}

TEST(CodePage, TextIsConvertedOrRefusedWhole) {
  struct Case {
    std::string text;
    int codePage;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases{
      {"plain %~!&^", 437, "plain %~!&^"},
      {"n\xC3\xA9_\xC3\xB1", 437, "n\x82_\xA4"},
      {"n\xC3\xA9_\xC3\xB1", 850, "n\x82_\xA4"},
      {"\xC5\x82\xC3\xB3"
       "d\xC5\xBA",
       852,
       "\x88\xA2"
       "d\xAB"},
      {"\xC5\x82\xC3\xB3"
       "d\xC5\xBA",
       437, std::nullopt},
      {"\xD1\x84\xD0\xB8\xD0\xBB\xD1\x8C\xD0\xBC", 866, "\xE4\xA8\xAB\xEC\xAC"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", 932, "\x93\xFA\x96\x7B"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", 437, std::nullopt},
      {"\xE2\x82\xAC", 850, std::nullopt},
      {"broken \xC3", 437, std::nullopt},
      {"a", 12345, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inCodePage(c.text, c.codePage), c.expected) << c.text << " in " << c.codePage;
  }
}

const std::string kHeader =
    "@echo off\r\n"
    "REM Exact versions avisynth 2.5.8 and ffmpeg version 2.5.2 32-bit are required!\r\n";

struct CodePageRun {
  std::string name;
  int codePage;
  std::string left;
  std::string right;
  std::string batchFile;
  std::string text; // the batch file's bytes
};

void PrintTo(const CodePageRun& c, std::ostream* os) {
  *os << c.name;
}

class BatchFileCodePage : public ::testing::TestWithParam<CodePageRun> {};

TEST_P(BatchFileCodePage, HoldsTheNamesAsTheCommandInterpreterReadsThem) {
  const CodePageRun& c = GetParam();
  TempDrives drives;
  ConversionOptions options = handoffOptions();
  options.CheckBox_ffmpeg_make = true;
  RunHarness harness(drives);
  harness.batchCodePage = c.codePage;
  harness.answer(std::vector<std::string>{c.left});
  harness.answer(std::vector<std::string>{c.right});
  harness.run(options);
  EXPECT_EQ(drives.read(c.batchFile), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BatchFileCodePage,
    ::testing::Values(
        CodePageRun{"WesternInOem437", 437, "C:\\v\\n\xC3\xA9_L.avi",
                    "C:\\v\\r\xC3\xA9s\\n\xC3\xA9_R.avi", "C:\\v\\n\xC3\xA9_L.bat",
                    kHeader + "\"C:\\ff\\ffmpeg.exe\" -i \"n\x82_L.avs\" -c:v libx264 -crf 18 "
                              "\"n\x82_L.mp4\"\r\n\"C:\\ff\\ffmpeg.exe\" -i "
                              "\"r\x82s\\n\x82_R.avs\" -c:v libx264 -crf 18 \"n\x82_R.mp4\"\r\n"},
        CodePageRun{"CyrillicInOem866", 866, "C:\\v\\\xD1\x84_L.avi", "C:\\v\\\xD1\x84_R.avi",
                    "C:\\v\\\xD1\x84_L.bat",
                    kHeader + "\"C:\\ff\\ffmpeg.exe\" -i \"\xE4_L.avs\" -c:v libx264 -crf 18 "
                              "\"\xE4_L.mp4\"\r\n\"C:\\ff\\ffmpeg.exe\" -i \"\xE4_R.avs\" "
                              "-c:v libx264 -crf 18 \"\xE4_R.mp4\"\r\n"}),
    [](const auto& info) { return info.param.name; });

struct RefusedName {
  std::string name;
  std::function<void(ConversionOptions&)> set;
  std::string left;
  std::string right;
  std::string message;
};

void PrintTo(const RefusedName& c, std::ostream* os) {
  *os << c.name;
}

class BatchFileNames : public ::testing::TestWithParam<RefusedName> {};

TEST_P(BatchFileNames, ThatCodePage437CannotExpressStopTheRunBeforeAnyFile) {
  const RefusedName& c = GetParam();
  TempDrives drives;
  ConversionOptions options = handoffOptions();
  options.CheckBox_ffmpeg_make = true;
  c.set(options);
  RunHarness harness(drives);
  harness.answer(std::vector<std::string>{c.left});
  harness.answer(std::vector<std::string>{c.right});
  const auto before = drives.contents();
  try {
    harness.run(options);
    FAIL() << "the run went on";
  } catch (const UserError& error) {
    EXPECT_EQ(std::string(error.what()), c.message);
  }
  EXPECT_TRUE(harness.writes.empty());
  EXPECT_EQ(drives.contents(), before);
}

const std::string kWhy = "the command interpreter reads the batch file in code page 437, which "
                         "cannot express every character of it.";

INSTANTIATE_TEST_SUITE_P(
    Runs, BatchFileNames,
    ::testing::Values(
        RefusedName{"LeftName", [](ConversionOptions&) {}, "C:\\v\\\xE6\x97\xA5_L.avi",
                    "C:\\v\\a_R.avi",
                    "The name of \"C:\\v\\\xE6\x97\xA5_L.avi\" cannot go into the ffmpeg batch "
                    "file: " +
                        kWhy + " Rename the file or turn off \"Make ffmpeg *.bat file\"."},
        RefusedName{"RightFolder", [](ConversionOptions&) {}, "C:\\v\\a_L.avi",
                    "C:\\v\\\xE6\x97\xA5\\a_R.avi",
                    "The name of \"C:\\v\\\xE6\x97\xA5\\a_R.avi\" cannot go into the ffmpeg batch "
                    "file: " +
                        kWhy + " Rename the file or turn off \"Make ffmpeg *.bat file\"."},
        RefusedName{"Prefix", [](ConversionOptions& o) { o.FilePrefix = "\xE2\x82\xAC"; },
                    "C:\\v\\a_L.avi", "C:\\v\\a_R.avi",
                    "The text of \"File prefix\" (\"\xE2\x82\xAC\") cannot go into the ffmpeg "
                    "batch file: " +
                        kWhy +
                        " Change the text or turn off \"Make ffmpeg *.bat "
                        "file\"."},
        RefusedName{
            "Parameters",
            [](ConversionOptions& o) { o.Edit_coding_presets = "-metadata t=\xE2\x82\xAC"; },
            "C:\\v\\a_L.avi", "C:\\v\\a_R.avi",
            "The text of \"Parameters\" (\"-metadata t=\xE2\x82\xAC\") cannot go into the "
            "ffmpeg batch file: " +
                kWhy +
                " Change the text or turn off \"Make ffmpeg "
                "*.bat file\"."}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace qm::test
