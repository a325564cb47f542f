#include "runfixture.h"

#include "model/optionitems.h"
#include "platform/codepage.h"
#include "platform/error.h"
#include "support/runharness.h"

#include <gtest/gtest.h>

#include <set>

namespace qm::test {
namespace {

TEST(CodePage, OfTheLocaleAsWindowsGivesIt) {
  const std::vector<std::pair<std::string, int>> cases{
      {"C", 437},           {"POSIX", 437},       {"", 437},
      {"C.UTF-8", 437},     {"en_US.UTF-8", 437}, {"en_GB.UTF-8", 850},
      {"de_DE.UTF-8", 850}, {"fr_CA", 850},       {"pl_PL.UTF-8", 852},
      {"sr_RS@latin", 852}, {"sr_RS", 437},       {"ru_RU.UTF-8", 866},
      {"el_GR.UTF-8", 737}, {"tr_TR.UTF-8", 857}, {"ja_JP.UTF-8", 932},
      {"zh_CN.UTF-8", 936}, {"zh_TW.UTF-8", 950}, {"ko_KR.UTF-8", 949},
      {"xx_YY", 437},       {"english", 437},
  };
  for (const auto& [locale, codePage] : cases) {
    EXPECT_EQ(oemCodePageOfLocale(locale), codePage) << locale;
  }
}

// As GetACP() gives them under Wine 8 with LC_ALL set to each locale.
TEST(CodePage, AnsiOfTheLocaleAsWindowsGivesIt) {
  const std::vector<std::pair<std::string, int>> cases{
      {"C", 1252},           {"POSIX", 1252},       {"", 1252},
      {"C.UTF-8", 1252},     {"en_US.UTF-8", 1252}, {"en_GB.UTF-8", 1252},
      {"de_DE.UTF-8", 1252}, {"fr_CA", 1252},       {"pl_PL.UTF-8", 1250},
      {"cs_CZ", 1250},       {"hu_HU.UTF-8", 1250}, {"sr_RS@latin", 1250},
      {"sr_RS", 1252},       {"ru_RU.UTF-8", 1251}, {"uk_UA.UTF-8", 1251},
      {"el_GR.UTF-8", 1253}, {"tr_TR.UTF-8", 1254}, {"he_IL.UTF-8", 1255},
      {"ar_EG.UTF-8", 1256}, {"lt_LT.UTF-8", 1257}, {"vi_VN", 1258},
      {"th_TH.UTF-8", 874},  {"ja_JP.UTF-8", 932},  {"zh_CN.UTF-8", 936},
      {"zh_TW.UTF-8", 950},  {"ko_KR.UTF-8", 949},  {"xx_YY", 1252},
      {"english", 1252},
  };
  for (const auto& [locale, codePage] : cases) {
    EXPECT_EQ(ansiCodePageOfLocale(locale), codePage) << locale;
  }
}

TEST(CodePage, TheFirstCharacterThatDoesNotFitIsNamed) {
  EXPECT_EQ(firstCharacterNotIn("caf\xC3\xA9", 1252), "");
  EXPECT_EQ(firstCharacterNotIn("\xC5\x82\xC3\xB3", 1252), "\xC5\x82");
  EXPECT_EQ(firstCharacterNotIn("a\xE2\x82\xAC\xE6\x97\xA5", 437), "\xE2\x82\xAC");
  EXPECT_EQ(firstCharacterNotIn("a\xE9"
                                "b",
                                1252),
            "\xE9");
  EXPECT_EQ(characterShown("\xC5\x82"), "\"\xC5\x82\" (U+0142)");
  EXPECT_EQ(characterShown("\xF0\x9F\x8E\xA5"), "\"\xF0\x9F\x8E\xA5\" (U+1F3A5)");
  EXPECT_EQ(characterShown("\t"), "U+0009");
  EXPECT_EQ(characterShown("\xE9"), "the byte 0xE9");
}

TEST(CodePage, StoredTextIsUtf8OrAnsiAndIsStoredAsAnsiWhereItFits) {
  struct Case {
    std::string bytes;  // as the file holds them
    int codePage;       // the ANSI code page
    std::string text;   // as read
    std::string stored; // as written back
  };
  const std::string videos = "Path=C:\\Vid\xE9os";
  const std::string lodz = "Path=C:\\\xB3\xF3"
                           "d\x9F";
  const std::vector<Case> cases{
      {"Path=C:\\Vid\xC3\xA9os", 1252, "Path=C:\\Vid\xC3\xA9os", videos},
      {videos, 1252, "Path=C:\\Vid\xC3\xA9os", videos},
      {lodz, 1250,
       "Path=C:\\\xC5\x82\xC3\xB3"
       "d\xC5\xBA",
       lodz},
      {"Path=C:\\\xC5\x82", 1252, "Path=C:\\\xC5\x82", "Path=C:\\\xC5\x82"},
      {"plain", 1250, "plain", "plain"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(storedText(c.bytes, c.codePage), c.text) << c.bytes;
    EXPECT_EQ(textToStore(c.text, c.codePage), c.stored) << c.text;
  }
  EXPECT_FALSE(isUtf8("a\xC3"));
  EXPECT_FALSE(isUtf8("\xC0\xAF"));
  EXPECT_FALSE(isUtf8("\xED\xA0\x80"));
  EXPECT_TRUE(isUtf8("\xF0\x9F\x8E\xA5"));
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
      {"\xE0\xA4\xB9\xC3\xA9", 65001, "\xE0\xA4\xB9\xC3\xA9"},
      {"\xE9", 65001, std::nullopt},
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
  int scriptCodePage;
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
  harness.scriptCodePage = c.scriptCodePage;
  harness.answer(std::vector<std::string>{c.left});
  harness.answer(std::vector<std::string>{c.right});
  harness.run(options);
  EXPECT_EQ(drives.read(c.batchFile), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BatchFileCodePage,
    ::testing::Values(
        CodePageRun{"WesternInOem437", 437, 1252, "C:\\v\\n\xC3\xA9_L.avi",
                    "C:\\v\\r\xC3\xA9s\\n\xC3\xA9_R.avi", "C:\\v\\n\xC3\xA9_L.bat",
                    kHeader + "\"C:\\ff\\ffmpeg.exe\" -i \"n\x82_L.avs\" -c:v libx264 -crf 18 "
                              "\"n\x82_L.mp4\"\r\n\"C:\\ff\\ffmpeg.exe\" -i "
                              "\"r\x82s\\n\x82_R.avs\" -c:v libx264 -crf 18 \"n\x82_R.mp4\"\r\n"},
        CodePageRun{"CyrillicInOem866", 866, 1251, "C:\\v\\\xD1\x84_L.avi", "C:\\v\\\xD1\x84_R.avi",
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

// The batch file in code page 437, the scripts and job lists in 1252.
TEST_P(BatchFileNames, ThatTheirCodePagesCannotExpressStopTheRunBeforeAnyFile) {
  const RefusedName& c = GetParam();
  TempDrives drives;
  ConversionOptions options = handoffOptions();
  options.CheckBox_ffmpeg_make = true;
  c.set(options);
  RunHarness harness(drives);
  harness.answer(std::vector<std::string>{c.left});
  if (!c.right.empty()) {
    harness.answer(std::vector<std::string>{c.right});
  }
  drives.put("C:\\vd\\deint.vcf", crlf(kDeintVcf));
  drives.put("C:\\vd\\separate.vcf", crlf("VirtualDub.video.SetCompData(0,\"\xC5\x82\");\n"));
  drives.put("C:\\vd\\lr.vcf", crlf(kLRVcf));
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

const std::string kUse = ". Use names and settings without it, or (under Wine) a locale whose "
                         "code page has it.";

// The run writes the job lists and no batch file.
void onlyJobLists(ConversionOptions& o) {
  o.RadioGroup_Input_Format = kInputSideBySide;
  o.CheckBox_ffmpeg_make = false;
  o.CheckBox_VD_MakeJobs = true;
}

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
                "*.bat file\"."},
        // The batch file's code page 437 has "╬", the scripts' 1252 has not.
        RefusedName{"NameInTheBatchFileAndTheScript",
                    [](ConversionOptions& o) { o.RadioGroup_Input_Format = kInputSideBySide; },
                    "C:\\v\\a\xE2\x95\xAC.avi", "",
                    "Cannot create file \"C:\\v\\a\xE2\x95\xAC_L.avs\". AviSynth reads a "
                    "script in code page 1252, which has no \"\xE2\x95\xAC\" (U+256C)" +
                        kUse},
        // A script names its input as seen from its own folder; the job list names the script.
        RefusedName{"FolderInTheJobList", [](ConversionOptions& o) { onlyJobLists(o); },
                    "C:\\\xD0\xB4\\a.avi", "",
                    "Cannot create file \"C:\\vd\\VirtualDub.jobs\". VirtualDub reads a job "
                    "list in code page 1252, which has no \"\xD0\xB4\" (U+0434)" +
                        kUse},
        RefusedName{"DeshakerPlugin",
                    [](ConversionOptions& o) {
                      o.RadioGroup_Input_Format = kInputSideBySide;
                      o.RadioGroup_Output_Format = kOutputMono;
                      o.CheckBox_Deshake = true;
                      o.Label_VDub_Plugin = "C:\\\xD0\xB4\\Deshaker.vdf";
                    },
                    "C:\\v\\a.avi", "",
                    "Cannot create file \"C:\\v\\Deshake_1_a.avs\". AviSynth reads a "
                    "script in code page 1252, which has no \"\xD0\xB4\" (U+0434)" +
                        kUse},
        RefusedName{"VcfInTheJobList", [](ConversionOptions& o) { onlyJobLists(o); },
                    "C:\\v\\a.avi", "",
                    "Cannot create file \"C:\\vd\\VirtualDub.jobs\". VirtualDub reads a job "
                    "list in code page 1252, which has no \"\xC5\x82\" (U+0142)" +
                        kUse}),
    [](const auto& info) { return info.param.name; });

// A name under a locale: the name's bytes in the OEM code page (the batch file) and in the ANSI
// code page (scripts, job lists, the queue's job scripts) of that locale.
struct NameInLocale {
  std::string test;
  std::string name; // UTF-8
  std::string locale;
  std::string oem;
  std::string ansi;
};

void PrintTo(const NameInLocale& c, std::ostream* os) {
  *os << c.test;
}

class EveryWrittenFile : public ::testing::TestWithParam<NameInLocale> {};

TEST_P(EveryWrittenFile, HoldsTheNameInTheCodePageOfItsReader) {
  const NameInLocale& c = GetParam();
  const std::string folder = "C:\\v\\" + c.name + "\\";
  for (const bool deshake : {false, true}) {
    TempDrives drives;
    ConversionOptions options = handoffOptions();
    options.CheckBox_ffmpeg_make = true;
    options.CheckBox_VD_MakeJobs = true;
    options.Edit_Video_Extension = ".mkv";
    options.RadioGroup_Colour_Match = kMatchToLeft;
    options.CheckBox_Deshake = deshake;
    options.Label_VDub_Plugin = "C:\\vd\\plugins\\Deshaker.vdf";
    RunHarness harness(drives);
    harness.batchCodePage = oemCodePageOfLocale(c.locale);
    harness.scriptCodePage = ansiCodePageOfLocale(c.locale);
    harness.encodeQueue = true;
    harness.answer(std::vector<std::string>{folder + c.name + "_L.m2ts"}, "clip");
    harness.answer(std::vector<std::string>{folder + c.name + "_R.m2ts"}, "clip");
    drives.put("C:\\vd\\deint.vcf", crlf(kDeintVcf));
    drives.put("C:\\vd\\separate.vcf", crlf(kSeparateVcf));
    drives.put("C:\\vd\\lr.vcf", crlf(kLRVcf));
    putEncoders(drives);
    harness.run(options);
    // Scripts, pass scripts, histogram script, batch file, job list, the queue's job scripts
    // (.vcf).
    std::set<std::string> kinds;
    for (const std::string& file : harness.writes) {
      const std::string extension = file.substr(file.rfind('.'));
      kinds.insert(extension);
      const std::string bytes = drives.read(file);
      const std::string& expected = extension == ".bat" ? c.oem : c.ansi;
      EXPECT_NE(bytes.find(expected), std::string::npos) << file << " (deshake " << deshake << ")";
      EXPECT_EQ(bytes.find(c.name), std::string::npos) << file << " (deshake " << deshake << ")";
    }
    EXPECT_EQ(kinds, (std::set<std::string>{".avs", ".bat", ".jobs", ".vcf"}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    NamesAndLocales, EveryWrittenFile,
    ::testing::Values(NameInLocale{"CafeUnderC", "caf\xC3\xA9", "C.UTF-8", "caf\x82", "caf\xE9"},
                      NameInLocale{"NaiveUnderC", "na\xC3\xAFve", "C.UTF-8", "na\x8Bve",
                                   "na\xEFve"},
                      NameInLocale{"StrasseUnderGerman",
                                   "Stra\xC3\x9F"
                                   "e",
                                   "de_DE.UTF-8",
                                   "Stra\xE1"
                                   "e",
                                   "Stra\xDF"
                                   "e"},
                      NameInLocale{"LodzUnderPolish",
                                   "\xC5\x82\xC3\xB3"
                                   "d\xC5\xBA",
                                   "pl_PL.UTF-8",
                                   "\x88\xA2"
                                   "d\xAB",
                                   "\xB3\xF3"
                                   "d\x9F"},
                      NameInLocale{"FilmUnderRussian", "\xD1\x84\xD0\xB8\xD0\xBB\xD1\x8C\xD0\xBC",
                                   "ru_RU.UTF-8", "\xE4\xA8\xAB\xEC\xAC", "\xF4\xE8\xEB\xFC\xEC"},
                      NameInLocale{"NihonUnderJapanese", "\xE6\x97\xA5\xE6\x9C\xAC", "ja_JP.UTF-8",
                                   "\x93\xFA\x96\x7B", "\x93\xFA\x96\x7B"}),
    [](const auto& info) { return info.param.test; });

} // namespace
} // namespace qm::test
