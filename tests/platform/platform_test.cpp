#include "platform/drivemap.h"
#include "platform/error.h"
#include "platform/filenames.h"
#include "platform/fileset.h"
#include "platform/hostfiles.h"
#include "platform/inifile.h"
#include "platform/linebuffer.h"
#include "platform/linecutter.h"
#include "platform/nativetext.h"
#include "platform/shelllauncher.h"
#include "platform/strictint.h"
#include "platform/winpath.h"
#include "support/testsupport.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::crlf;

TEST(StrictInt, AcceptsOnlyWholeDecimalNumbers) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t value;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"-3", true, -3},
      {"+12", true, 12},
      {"0007", true, 7},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"25.5", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"1e3", false, 0},
      {"0x10", false, 0},
      {"abc", false, 0},
  };
  for (const auto& c : cases) {
    std::int32_t value = 99;
    EXPECT_EQ(tryParseStrictInt(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(StrictInt, ErrorNamesTheText) {
  try {
    parseStrictInt("25.5");
    FAIL() << "no error";
  } catch (const UserError& e) {
    EXPECT_STREQ(e.what(), "'25.5' is not a valid integer value");
  }
  EXPECT_THROW(parseStrictInt(""), UserError);
}

// Lines longer than the cap keep their first bytes and their line break, whatever pieces the
// text arrives in; the rest of such a line is never held.
TEST(LineCutter, KeepsEachLineToItsCap) {
  struct Case {
    std::vector<std::string> pieces;
    std::string kept;
  };
  const Case cases[] = {
      {{"ab\ncd\n"}, "ab\ncd\n"},
      {{"abcd\n"}, "abcd\n"},
      {{"abcde\nxy\n"}, "abcd\nxy\n"},
      {{"ab", "cd", "ef", "gh\n", "ij"}, "abcd\nij"},
      {{"abcdefgh", "ijkl", "\r\nz\n"}, "abcd\nz\n"},
      {{"abc", "", "d", "e", "\n"}, "abcd\n"},
      {{"\n\n", "abcdef"}, "\n\nabcd"},
  };
  for (const auto& c : cases) {
    LineCutter cutter(4);
    std::string kept;
    for (const std::string& piece : c.pieces) {
      cutter.cut(piece, kept);
    }
    EXPECT_EQ(kept, c.kept) << c.pieces.front();
  }
  // A megabyte without a line break holds no more than the cap.
  LineCutter cutter;
  std::string kept;
  for (int i = 0; i < 256; ++i) {
    cutter.cut(std::string(4096, 'x'), kept);
  }
  EXPECT_EQ(kept, std::string(kOutputLineCap, 'x'));
}

TEST(LineBuffer, SplitsAtEveryLineEndAndWritesCrLf) {
  const auto buffer = LineBuffer::fromText("a\r\nb\rc\nd\r\n\r\ne");
  EXPECT_EQ(buffer.lines(), (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
  EXPECT_EQ(buffer.toText(), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");
  EXPECT_EQ(LineBuffer::fromText("").size(), 0u);
  EXPECT_EQ(LineBuffer().toText(), "");
}

TEST(WinPath, Helpers) {
  using namespace winpath;
  EXPECT_EQ(Folder("C:\\v\\a_L.avi"), "C:\\v\\");
  EXPECT_EQ(Folder("C:a.avi"), "C:");
  EXPECT_EQ(Folder("a.avi"), "");
  EXPECT_EQ(Name("C:\\v\\a_L.avi"), "a_L.avi");
  EXPECT_EQ(NoExt("C:\\v.x\\a"), "C:\\v.x\\a");
  EXPECT_EQ(NoExt("a.b.avi"), "a.b");
  EXPECT_EQ(WithExt("C:\\v\\a.avi", ".avs"), "C:\\v\\a.avs");
  EXPECT_EQ(WithExt("Hist_a", ".txt"), "Hist_a.txt");
  EXPECT_EQ(Drive("\\\\server\\share\\x\\a.avi"), "\\\\server\\share");
  EXPECT_TRUE(SameDrive("c:\\a", "C:\\b"));
  EXPECT_FALSE(SameDrive("C:\\a", "D:\\a"));
}

TEST(WinPath, RelativeFolder) {
  using winpath::RelativeFolder;
  EXPECT_EQ(RelativeFolder("C:\\v\\", "C:\\v\\"), "");
  EXPECT_EQ(RelativeFolder("C:\\v\\", "C:\\V\\"), "");
  EXPECT_EQ(RelativeFolder("C:\\v\\", "C:\\v\\r\\"), "r\\");
  EXPECT_EQ(RelativeFolder("C:\\v\\r\\", "C:\\v\\"), "..\\");
  EXPECT_EQ(RelativeFolder("C:\\v\\a\\", "C:\\v\\b\\"), "..\\b\\");
  EXPECT_EQ(RelativeFolder("C:\\v\\a\\", "D:\\w\\"), "D:\\w\\");
  EXPECT_EQ(RelativeFolder("C:\\", "C:\\x\\y\\"), "x\\y\\");
  EXPECT_EQ(RelativeFolder("C:\\v\\..\\w\\.\\", "C:\\v\\"), "..\\v\\");
  EXPECT_EQ(RelativeFolder("\\\\srv\\sh\\a\\", "\\\\srv\\sh\\b\\"), "..\\b\\");
  EXPECT_EQ(RelativeFolder("\\\\srv\\sh\\a\\", "\\\\other\\sh\\b\\"), "\\\\other\\sh\\b\\");
}

// The one reading of "." and ".." that relative folders and the keys of paths share.
TEST(WinPath, ResolvedNames) {
  using winpath::NameEnds;
  using winpath::ResolvedNames;
  using Names = std::vector<std::string>;
  EXPECT_EQ(ResolvedNames("C:\\v\\..\\w\\.\\x\\", "\\", NameEnds::Kept), (Names{"w", "x"}));
  EXPECT_EQ(ResolvedNames("C:\\..\\..\\v", "\\", NameEnds::Kept), (Names{"v"}));
  EXPECT_EQ(ResolvedNames("\\\\srv\\sh\\a\\\\b", "\\", NameEnds::Kept), (Names{"a", "b"}));
  EXPECT_EQ(ResolvedNames("C:\\v/w. \\x", "\\", NameEnds::Kept), (Names{"v/w. ", "x"}));
  EXPECT_EQ(ResolvedNames("C:\\v/w. \\x", "\\/", NameEnds::Dropped), (Names{"v", "w", "x"}));
  EXPECT_EQ(ResolvedNames("a\\b..\\..\\c", "\\", NameEnds::Dropped), (Names{"a", "c"}));
}

TEST(IniFile, ReadsTheWayTheDesktopRuntimeDoes) {
  const auto ini = IniFile::fromText(crlf("; comment\n"
                                          "[Output]\n"
                                          "Format=2\n"
                                          "FORMAT=3\n"
                                          " Blur =  1.5 \n"
                                          "Reverse=x\n"
                                          "Deint=-4\n"
                                          "[input]\n"
                                          "Deshaker Dir= \n"
                                          "Quote=\"abc|\n"));
  EXPECT_EQ(ini.readInteger("output", "format", 0), 2); // first occurrence wins
  EXPECT_EQ(ini.readString("Output", "Blur", "0"), "  1.5 ");
  EXPECT_EQ(ini.readInteger("Output", "Reverse", 7), 7);
  EXPECT_TRUE(ini.readBool("Output", "Deint", false));
  EXPECT_FALSE(ini.readBool("Output", "Reverse", false));
  EXPECT_EQ(ini.readString("Input", "Deshaker Dir", "x"), " ");
  EXPECT_EQ(ini.readString("Input", "Quote", ""), "\"abc|");
  EXPECT_EQ(ini.readString("Input", "Missing", "dflt"), "dflt");
  EXPECT_EQ(ini.keys("OUTPUT"), (std::vector<std::string>{"Format", "Blur", "Reverse", "Deint"}));
  EXPECT_TRUE(ini.keys("None").empty());
}

TEST(IniFile, WritesInPlaceAndAppendsInOrder) {
  auto ini = IniFile::fromText(crlf("; keep me\n"
                                    "[Other]\n"
                                    "x=1\n"
                                    "\n"
                                    "[Output]\n"
                                    "format=0\n"
                                    "\n"
                                    "[Tail]\n"
                                    "y=2\n"));
  ini.writeInteger("Output", "Format", 2);
  ini.writeString("Output", "Blur", " 0 ");
  ini.writeBool("Input", "Half Width", true);
  ini.writeString("Input", "Deshaker Dir", " ");
  ini.deleteKey("Tail", "Y");
  EXPECT_EQ(ini.toText(), crlf("; keep me\n"
                               "[Other]\n"
                               "x=1\n"
                               "\n"
                               "[Output]\n"
                               "format=2\n"
                               "Blur= 0 \n"
                               "\n"
                               "[Tail]\n"
                               "[Input]\n"
                               "Half Width=1\n"
                               "Deshaker Dir= \n"));
}

TEST(DriveMap, WineConventionWithAddedDrives) {
#ifdef _WIN32
  GTEST_SKIP() << "A Wine prefix's drive links are read on Linux only; on Windows a path is its "
                  "own host path (DriveMap.WindowsPathsAreTheirOwnHostPaths).";
#endif
  test::TempDrives temp;
  const auto prefix = temp.root() / "prefix";
  std::filesystem::create_directories(prefix / "dosdevices");
  std::filesystem::create_directories(temp.root() / "media");
  std::filesystem::create_symlink(temp.root() / "media", prefix / "dosdevices" / "e:");
  std::filesystem::create_symlink("../../c", prefix / "dosdevices" / "c:");

  DriveMap map = DriveMap::forWine(prefix);
  EXPECT_EQ(map.toHost("Z:\\home\\ana\\clip_L.avi"), std::filesystem::path("/home/ana/clip_L.avi"));
  EXPECT_EQ(map.toHost("e:\\v\\a.avi"), temp.root() / "media" / "v" / "a.avi");
  EXPECT_EQ(map.toHost("C:\\a.avi")->lexically_normal(), (temp.root() / "c" / "a.avi"));
  EXPECT_FALSE(map.toHost("Q:\\a.avi"));
  EXPECT_FALSE(map.toHost("relative\\a.avi"));
  EXPECT_EQ(map.toWindows(temp.root() / "media" / "v" / "a.avi"), "E:\\v\\a.avi");
  EXPECT_EQ(map.toWindows("/tmp/x.avi"), "Z:\\tmp\\x.avi");

  map.map('e', temp.root() / "other");
  EXPECT_EQ(map.toHost("E:\\a.avi"), temp.root() / "other" / "a.avi");
  EXPECT_EQ(map.toWindows(temp.root() / "other" / "a.avi"), "E:\\a.avi");
}

TEST(HostFiles, WritesWholeFilesAtomically) {
  test::TempDrives temp;
  std::vector<std::string> written;
  temp.files().setWriteListener([&](const std::string& path) { written.push_back(path); });

  LineBuffer lines;
  lines.add("AVISource(\"a.avi\")");
  lines.add("");
  temp.makeFolder("C:\\v");
  temp.put("C:\\v\\a.avs", "old");
  temp.files().writeLines("C:\\v\\a.avs", lines);
  EXPECT_EQ(temp.read("C:\\v\\a.avs"), "AVISource(\"a.avi\")\r\n\r\n");
  EXPECT_EQ(temp.files().readLines("C:\\v\\a.avs"), lines);
  EXPECT_TRUE(temp.files().exists("C:\\v\\a.avs"));
  EXPECT_FALSE(temp.files().exists("C:\\v"));
  EXPECT_EQ(written, (std::vector<std::string>{"C:\\v\\a.avs"}));
  EXPECT_EQ(temp.allFiles(), (std::vector<std::string>{"C:\\v\\a.avs"}));
}

TEST(HostFiles, FailuresNameThePathAndLeaveNothingBehind) {
  test::TempDrives temp;
  temp.put("C:\\v\\keep.avs", "whole");
  temp.makeFolder("C:\\v\\taken.avs"); // a folder where the file should go

  const auto messageOf = [](auto&& action) {
    try {
      action();
    } catch (const UserError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(messageOf([&] {
              temp.files().writeText("C:\\nowhere\\a.avs", "x");
            }).rfind("Cannot create file \"C:\\nowhere\\a.avs\". ", 0),
            0u);
  EXPECT_EQ(messageOf([&] {
              temp.files().writeText("C:\\v\\taken.avs", "x");
            }).rfind("Cannot create file \"C:\\v\\taken.avs\". ", 0),
            0u);
  EXPECT_EQ(messageOf([&] {
              temp.files().writeText("Q:\\a.avs", "x");
            }).rfind("Cannot create file \"Q:\\a.avs\". ", 0),
            0u);
  EXPECT_EQ(messageOf([&] { temp.files().readText("C:\\v\\none.vcf"); }),
            "Cannot open file \"C:\\v\\none.vcf\". No such file or directory");
  EXPECT_EQ(messageOf([&] { temp.files().readText(""); }).rfind("Cannot open file \"\". ", 0), 0u);
  // The host would cut the name at the NUL and reach C:\v\keep.avs.
  const std::string cut("C:\\v\\keep.avs\0.bak", 18);
  EXPECT_FALSE(temp.files().exists(cut));
  EXPECT_EQ(messageOf([&] { temp.files().readText(cut); }),
            "Cannot open file \"C:\\v\\keep.avs\\0.bak\". The file name holds a NUL character.");
  EXPECT_EQ(messageOf([&] { temp.files().writeText(cut, "x"); }),
            "Cannot create file \"C:\\v\\keep.avs\\0.bak\". The file name holds a NUL "
            "character.");
  std::filesystem::permissions(temp.host("C:\\v\\keep.avs"), std::filesystem::perms::owner_read);
  EXPECT_EQ(messageOf([&] { temp.files().writeText("C:\\v\\keep.avs", "x"); }),
            "Cannot create file \"C:\\v\\keep.avs\". Permission denied");
  EXPECT_EQ(temp.read("C:\\v\\keep.avs"), "whole");
  EXPECT_EQ(temp.allFiles(), (std::vector<std::string>{"C:\\v\\keep.avs"}));
}

TEST(HostFiles, AFailedCreateOrRenameKeepsTheEarlierFileAndNoTemporary) {
  const struct {
    int failingOperation;
    const char* reason;
  } cases[] = {{1, "No space left on device"}, {2, "Input/output error"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    test::FaultyDiskWrites faults;
    test::TempDrives temp(faults);
    temp.put("C:\\v\\a.avs", "earlier");
    faults.failAt(c.failingOperation);
    try {
      temp.files().writeText("C:\\v\\a.avs", "the new text of the script");
      ADD_FAILURE() << "the write did not fail";
    } catch (const UserError& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("Cannot create file \"C:\\v\\a.avs\". ") + c.reason);
    }
    EXPECT_EQ(faults.operations(), c.failingOperation);
    EXPECT_EQ(temp.read("C:\\v\\a.avs"), "earlier");
    EXPECT_EQ(temp.allFiles(), (std::vector<std::string>{"C:\\v\\a.avs"}));
  }
}

TEST(HostFiles, TheTemporaryNameFitsWhereverTheTargetsNameFits) {
  test::TempDrives temp;
  const std::string longName = "C:\\v\\" + std::string(251, 'n') + ".avs"; // 255 bytes
  temp.makeFolder("C:\\v");
  temp.files().writeText(longName, "whole");
  EXPECT_EQ(temp.read(longName), "whole");
  EXPECT_EQ(temp.allFiles(), (std::vector<std::string>{longName}));
}

// Every spelling of one file that Windows, Wine or the host resolve to it is that file; other
// files are not.
TEST(FileSet, ComparesFilesAsTheHostResolvesThem) {
#ifdef _WIN32
  GTEST_SKIP() << "Making a symbolic link needs a privilege on Windows that a test cannot count "
                  "on; the file identity through another name is checked by "
                  "FileSet.AHardLinkIsTheSameFileOnWindows.";
#endif
  test::TempDrives temp;
  temp.put("C:\\v\\a_L.avs", "mine");
  temp.put("C:\\v\\\xC3\x89t\xC3\xA9.avs");
  std::filesystem::create_directory_symlink("v", temp.root() / "c" / "link");
  std::filesystem::create_hard_link(temp.host("C:\\v\\a_L.avs"), temp.root() / "c" / "hard.avs");
  DriveMap map = temp.driveMap();
  map.map('E', temp.root() / "c" / "v"); // the same folder as C:\v
  HostFiles files(map);
  FileSet set(files);
  set.add("C:\\v\\a_L.avs");
  set.add("C:\\v\\\xC3\x89t\xC3\xA9.avs"); // "Été.avs" in UTF-8
  set.add("C:\\v\\new.avs");               // not there yet
  set.add("C:\\v\\\xC9\xE9.avi");          // "Éé.avi" in Windows-1252

  const struct {
    const char* spelling;
    const char* sameAs; // null: another file
  } cases[] = {
      {"C:\\v\\a_L.avs", "C:\\v\\a_L.avs"},
      {"C:\\v\\.\\a_L.avs", "C:\\v\\a_L.avs"},
      {"C:\\v\\\\a_L.avs", "C:\\v\\a_L.avs"},
      {"C:\\v\\x\\..\\a_L.avs", "C:\\v\\a_L.avs"},
      {"C:/v/a_L.avs", "C:\\v\\a_L.avs"},
      {"c:\\V\\A_l.AVS", "C:\\v\\a_L.avs"},
      {"C:\\v\\a_L.avs.", "C:\\v\\a_L.avs"},
      {"C:\\v\\a_L.avs ", "C:\\v\\a_L.avs"},
      {"C:\\link\\a_L.avs", "C:\\v\\a_L.avs"},
      {"E:\\a_L.avs", "C:\\v\\a_L.avs"},
      {"C:\\hard.avs", "C:\\v\\a_L.avs"},
      {"C:\\v\\\xC3\xA9T\xC3\x89.AVS", "C:\\v\\\xC3\x89t\xC3\xA9.avs"}, // "éTÉ.AVS"
      {"C:\\link\\new.avs", "C:\\v\\new.avs"},
      {"E:\\NEW.avs", "C:\\v\\new.avs"},
      {"C:\\v\\\xE9\xC9.AVI", "C:\\v\\\xC9\xE9.avi"},
      {"C:\\v\\a_R.avs", nullptr},
      {"C:\\v\\a_L.avi", nullptr},
      {"C:\\w\\a_L.avs", nullptr},
      {"C:\\v\\\xC3\xA9te.avs", nullptr}, // "éte.avs": e is not É
      {"D:\\v\\a_L.avs", nullptr},
  };
  for (const auto& c : cases) {
    const FileSet::Entry* entry = set.find(c.spelling);
    if (c.sameAs == nullptr) {
      EXPECT_EQ(entry, nullptr) << c.spelling << " is " << entry->path;
    } else {
      ASSERT_NE(entry, nullptr) << c.spelling;
      EXPECT_EQ(entry->path, c.sameAs) << c.spelling;
    }
  }
}

TEST(FileNames, WindowsKeyFoldsAsWindowsCompares) {
  EXPECT_TRUE(winpath::SamePath("C:\\\xC3\x89t\xC3\xA9\\a.avi", "c:\\\xC3\xA9T\xC3\x89\\.\\A.AVI"));
  EXPECT_FALSE(winpath::SamePath("C:\\\xC3\x89t\xC3\xA9\\a.avi", "C:\\ete\\a.avi"));
  EXPECT_EQ(filenames::WindowsKey(
                "c:\\a\\.\\b\\..\\\xC3\xA6\xC3\xB8\xC3\xBF\xC5\x93\xCE\xB1\xD0\xB6\xD1\x91 . "),
            "C:\\A\\\xC3\x86\xC3\x98\xC5\xB8\xC5\x92\xCE\x91\xD0\x96\xD0\x81");
  EXPECT_EQ(filenames::WindowsKey("C:\\\x9C\xFF"), "C:\\\xC5\x92\xC5\xB8"); // Windows-1252
}

// Windows and Wine compare names with their upper-case table, which maps every letter of the
// Basic Multilingual Plane that Unicode gives an upper-case form; nothing beyond it, and never a
// letter to two (no "SS" for "\xC3\x9F").
TEST(FileNames, WindowsKeyFoldsEveryLetterWindowsFolds) {
  const struct {
    const char* name;
    std::string a;
    std::string b;
    bool same;
  } cases[] = {
      {"fullwidth",
       "\xEF\xBD\x81"
       "b_LR.avi",
       "\xEF\xBC\xA1"
       "b_LR.avi",
       true},
      {"Greek with tonos",
       "\xCE\xAC"
       "b.avi",
       "\xCE\x86"
       "b.avi",
       true},
      {"Greek final sigma", "\xCF\x82.avi", "\xCE\xA3.avi", true},
      {"Roman numeral", "\xE2\x85\xB0.avi", "\xE2\x85\xA0.avi", true},
      {"circled letter", "\xE2\x93\x90.avi", "\xE2\x92\xB6.avi", true},
      {"Cyrillic ghe with upturn", "\xD2\x91.avi", "\xD2\x90.avi", true},
      {"Armenian", "\xD5\xA1.avi", "\xD4\xB1.avi", true},
      {"Latin Extended-B", "\xC6\x80.avi", "\xC9\x83.avi", true},
      {"dz digraph, title case", "\xC7\x85.avi", "\xC7\x84.avi", true},
      {"Latin Extended Additional", "\xE1\xBA\xA1.avi", "\xE1\xBA\xA0.avi", true},
      {"sharp s is not SS", "\xC3\x9F.avi", "SS.avi", false},
      {"beyond the BMP", "\xF0\x90\x90\xA8.avi", "\xF0\x90\x90\x80.avi", false},
      {"fullwidth against ASCII", "\xEF\xBD\x81.avi", "A.avi", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(winpath::SamePath("C:\\v\\" + c.a, "C:\\v\\" + c.b), c.same) << c.name;
  }
}

TEST(FileNames, RefusesNamesThatBreakTheirLinesOrThatWindowsReadsOtherwise) {
  const struct {
    std::string path;
    bool quotable;
    bool windows;
    bool host; // a Windows path is never a host name
  } cases[] = {
      {"C:\\v\\clip %1 & ^ (a) ! ; \xE9_L.avi", true, true, false},
      {"C:\\v\\x\" & calc & \"_L.avi", false, false, false},
      {"C:\\v\\x\r\ncalc_L.avi", false, true, false},
      {"C:\\v\\x\tcalc_L.avi", false, true, false},
      {"C:\\v\\a?.avi", true, false, false},
      {"C:\\v\\a*.avi", true, false, false},
      {"C:\\v\\a<b>.avi", true, false, false},
      {"C:\\v\\a|b.avi", true, false, false},
      {"C:\\v\\a:b.avi", true, false, false},
      {"C:\\v\\a.avi.", true, false, false},
      {"C:\\v\\a.avi ", true, false, false},
      {"C:\\v. \\a.avi", true, false, false},
      {"C:\\v\\..\\w\\.\\a.avi", true, true, false},
      {"/tmp/sub\\b_L.avi", true, true, false},
      {"/tmp/ok/b_L.avi", true, true, true},
  };
  const auto refuses = [](void (*check)(const std::string&), const std::string& path) {
    try {
      check(path);
      return false;
    } catch (const UserError& e) {
      // The message names the file, its control characters made visible.
      EXPECT_NE(std::string(e.what()).find("\"" + filenames::Shown(path) + "\""), std::string::npos)
          << e.what();
      return true;
    }
  };
  const std::pair<const char*, const char*> shown[] = {
      {"c1_L.avi\r", "c1_L.avi<CR>"},
      {"a\nb", "a<LF>b"},
      {"a\tb", "a<TAB>b"},
      {"a\x01\x7F\xC3\xA9", "a<0x01><0x7F>\xC3\xA9"},
  };
  for (const auto& [name, visible] : shown) {
    EXPECT_EQ(filenames::Shown(name), visible);
  }
  for (const auto& c : cases) {
    EXPECT_EQ(refuses(filenames::CheckQuotable, c.path), !c.quotable) << c.path;
    EXPECT_EQ(refuses(filenames::CheckWindowsName, c.path), !c.windows) << c.path;
    EXPECT_EQ(refuses(filenames::CheckHostName, c.path), !c.host) << c.path;
  }
  try {
    filenames::CheckQuotable("C:\\v\\x\r\ncalc_L.avi");
    FAIL();
  } catch (const UserError& e) {
    EXPECT_STREQ(e.what(), "Cannot use the file name \"C:\\v\\x<CR><LF>calc_L.avi\": it holds a "
                           "line break <CR>, which would break the lines that name the file "
                           "(scripts, the batch file and job lists) apart. Rename the file or "
                           "choose another name.");
  }
}

// A last name that Windows reads as a device is no file: Wine would read or write the device.
TEST(FileNames, RefusesTheNamesOfDevices) {
  const struct {
    std::string name;
    bool device;
  } cases[] = {
      {"NUL.x_L.avi", true},   {"NUL.x_LR.avs.log", true},
      {"COM1.a_LR.avi", true}, {"aux.b_L.avs", true},
      {"Con.Air_L.mkv", true}, {"con", true},
      {"PRN .txt", true},      {"lpt9.avs", true},
      {"CONIN$.avs", true},    {"conout$", true},
      {"Nul", true},           {"COM0.avi", false},
      {"COM10.avi", false},    {"LPT.avi", false},
      {"console.avi", false},  {"a.NUL.avi", false},
      {"NULL.avi", false},     {"Deshaker_NUL.x_L.log", false},
      {"_NUL.x_L.avs", false}, {"CONX.avi", false},
  };
  const auto refuses = [](void (*check)(const std::string&), const std::string& path) {
    try {
      check(path);
      return false;
    } catch (const UserError&) {
      return true;
    }
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refuses(filenames::CheckWindowsName, "C:\\v\\" + c.name), c.device) << c.name;
    EXPECT_EQ(refuses(filenames::CheckHostName, "/v/" + c.name), c.device) << c.name;
  }
  // A folder of a device's name is a folder.
  EXPECT_FALSE(refuses(filenames::CheckWindowsName, "C:\\nul\\a_L.avi"));
  try {
    filenames::CheckWindowsName("C:\\v\\Con.Air_LR.avs");
    FAIL();
  } catch (const UserError& e) {
    EXPECT_STREQ(e.what(), "Cannot use the file name \"C:\\v\\Con.Air_LR.avs\": it holds the name "
                           "\"Con.Air_LR.avs\", which Windows reads as the device CON whatever "
                           "follows its first dot, so Windows would read or write the device, "
                           "never a file. Rename the file or choose another name.");
  }
}

// Reads never wait for a pipe, never run into a device and never take more than their limit.
TEST(HostFiles, ReadsOnlyRegularFilesWithinTheLimit) {
  test::TempDrives temp;
  temp.put("C:\\small.vcf", "abc");
  temp.put("C:\\big.vcf", std::string(1001, 'x'));
  temp.makeFolder("C:\\folder");
#ifndef _WIN32
  ASSERT_EQ(::mkfifo(temp.host("C:\\pipe.vcf").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", temp.host("C:\\zero.vcf"));
#endif
  const HostFiles& files = temp.files();
  EXPECT_EQ(files.readText("C:\\small.vcf", 3), "abc");
  const struct {
    const char* path;
    const char* message;
  } cases[] = {
      {"C:\\big.vcf", "Cannot open file \"C:\\big.vcf\". It is larger than 1000 bytes, the most "
                      "a file of this kind may hold here."},
      {"C:\\folder", "Cannot open file \"C:\\folder\". Is a directory"},
#ifndef _WIN32
      {"C:\\pipe.vcf", "Cannot open file \"C:\\pipe.vcf\". It is a pipe, not a file: reading it "
                       "could wait for ever."},
      {"C:\\zero.vcf", "Cannot open file \"C:\\zero.vcf\". It is a device, not a file: reading "
                       "it might never end."},
#endif
  };
  for (const auto& c : cases) {
    try {
      files.readText(c.path, 1000);
      ADD_FAILURE() << c.path;
    } catch (const UserError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
#ifdef _WIN32
  std::cout << "[ SKIPPED  ] the pipe and the device: a file folder on Windows holds neither; "
               "a device name is checked by HostFiles.NeverReadsAWindowsDevice\n";
#else
  EXPECT_TRUE(files.present("C:\\pipe.vcf"));
  EXPECT_FALSE(files.exists("C:\\pipe.vcf"));
#endif
  EXPECT_FALSE(files.present("C:\\none.vcf"));
}

#ifndef _WIN32
// A list of input files may come from a pipe, read to its end within the limit; a device or a
// folder is never read.
TEST(HostFiles, ReadsAPipeOnlyWhereAskedAndWithinTheLimit) {
  test::TempDrives temp;
  temp.put("C:\\list.txt", "a\nb\n");
  temp.makeFolder("C:\\folder");
  ASSERT_EQ(::mkfifo(temp.host("C:\\pipe.txt").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", temp.host("C:\\zero.txt"));
  const auto pipe = temp.host("C:\\pipe.txt");
  // Written in one piece, which the pipe holds whole: the writer never waits for the reader.
  const auto write = [&](std::string text) {
    return std::thread([&pipe, text] { std::ofstream(pipe, std::ios::binary) << text; });
  };
  const auto read = [&](const char* path, ReadableKinds kinds) {
    try {
      return readHostText(temp.host(path), "\"x\"", 1000, kinds);
    } catch (const UserError& e) {
      return std::string(e.what());
    }
  };
  EXPECT_EQ(read("C:\\list.txt", ReadableKinds::FilesAndPipes), "a\nb\n");
  std::thread writer = write("c\nd\n");
  EXPECT_EQ(read("C:\\pipe.txt", ReadableKinds::FilesAndPipes), "c\nd\n");
  writer.join();
  writer = write(std::string(1001, 'x'));
  EXPECT_EQ(read("C:\\pipe.txt", ReadableKinds::FilesAndPipes),
            "Cannot open file \"x\". It is larger than 1000 bytes, the most a file of this kind "
            "may hold here.");
  writer.join();
  EXPECT_EQ(read("C:\\pipe.txt", ReadableKinds::Files),
            "Cannot open file \"x\". It is a pipe, not a file: reading it could wait for ever.");
  EXPECT_EQ(read("C:\\zero.txt", ReadableKinds::FilesAndPipes),
            "Cannot open file \"x\". It is a device, not a file: reading it might never end.");
  EXPECT_EQ(read("C:\\folder", ReadableKinds::FilesAndPipes),
            "Cannot open file \"x\". Is a directory");
}
#endif

#ifdef _WIN32
// A device name reaches a device wherever it stands in a path; a read never waits on one.
TEST(HostFiles, NeverReadsAWindowsDevice) {
  const HostFiles files(DriveMap::forThisSystem());
  for (const char* device : {"NUL", "\\\\.\\NUL"}) {
    try {
      files.readText(device, 1000);
      ADD_FAILURE() << device;
    } catch (const UserError& e) {
      EXPECT_STREQ(e.what(), ("Cannot open file \"" + std::string(device) +
                              "\". It is a device, not a file: reading it might never end.")
                                 .c_str());
    }
  }
}

// The same file through a second name: the volume serial number and file index match.
TEST(FileSet, AHardLinkIsTheSameFileOnWindows) {
  test::TempDrives temp;
  temp.put("C:\\v\\a_L.avs");
  temp.put("C:\\v\\b_L.avs");
  std::filesystem::create_hard_link(temp.host("C:\\v\\a_L.avs"), temp.host("C:\\v\\hard.avs"));
  FileSet set(temp.files());
  set.add("C:\\v\\a_L.avs");
  EXPECT_NE(set.find("C:\\v\\hard.avs"), nullptr);
  EXPECT_EQ(set.find("C:\\v\\b_L.avs"), nullptr);
}

// On Windows a path is its own host path, in UTF-16, except on a drive mapped for the run.
TEST(DriveMap, WindowsPathsAreTheirOwnHostPaths) {
  DriveMap map = DriveMap::forThisSystem();
  const std::string name = "C:\\cl\xC3\xADps 100%\\\xE2\x82\xAC & b_L.avi";
  EXPECT_EQ(map.toHost(name)->native(), std::wstring(L"C:\\cl\u00EDps 100%\\\u20AC & b_L.avi"));
  EXPECT_EQ(map.toWindows(*map.toHost(name)), name);
  map.map('Q', "C:\\mapped");
  EXPECT_EQ(map.toHost("Q:\\a.avs")->native(), std::wstring(L"C:\\mapped\\a.avs"));
  EXPECT_EQ(map.toWindows(std::filesystem::path(L"C:\\mapped\\a.avs")), "Q:\\a.avs");
}

// Non-ASCII names are written and read back under the same name, not bent to a code page.
TEST(HostFiles, WritesNonAsciiNamesAsTheyAre) {
  test::TempDrives temp;
  const std::string name = "C:\\v\\\xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC 100% & a.avs";
  temp.makeFolder("C:\\v");
  temp.files().writeText(name, "x\r\n");
  EXPECT_EQ(temp.files().readText(name), "x\r\n");
  EXPECT_TRUE(
      std::filesystem::exists(temp.root() / L"c" / L"v" / L"\u20AC \u65E5\u672C 100% & a.avs"));
}

// The shell's "open" starts a batch file in a folder with a non-ASCII name, hands it its
// arguments and working folder, and reports its exit status when it is waited for.
TEST(ShellLauncher, OpensABatchFileThroughTheShell) {
  test::TempDrives temp;
  const std::string folder = utf8Of(temp.root()) + "\\\xC3\xA9t\xC3\xA9 & 100%";
  std::filesystem::create_directories(hostPathOf(folder));
  std::ofstream(hostPathOf(folder + "\\run.bat"), std::ios::binary)
      << "@echo off\r\necho %~1>arg.txt\r\nexit /b %2\r\n";
  ShellLauncher launcher(DriveMap::forThisSystem(), StartedPrograms::KeepForWaiting);
  launcher.open({folder + "\\run.bat", {"two words", "3"}, folder, ""});
  const auto failures = launcher.waitForStarted();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0], "\"" + folder + "\\run.bat\" ended with exit status 3.");
  std::ifstream arg(hostPathOf(folder + "\\arg.txt"), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(arg)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "two words\r\n");

  try {
    launcher.open({folder + "\\none.exe", {}, "", ""});
    ADD_FAILURE() << "a missing file was started";
  } catch (const UserError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot start \"" + folder + "\\none.exe\". ", 0), 0u)
        << e.what();
  }
}

// A pid no process has: a child that has ended and been waited for.
DWORD deadPid() {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring line = L"cmd.exe /c exit 0";
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process)) {
    return 0;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return process.dwProcessId;
}

// A process that runs until the test ends it: made suspended, so it does nothing.
struct LivingChild {
  LivingChild() {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring line = L"cmd.exe /c exit 0";
    CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                   CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
  }
  ~LivingChild() {
    if (process.hProcess != nullptr) {
      TerminateProcess(process.hProcess, 0);
      WaitForSingleObject(process.hProcess, INFINITE);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
  }
  PROCESS_INFORMATION process{};
};
#else

// A pid no process has: a child that has ended and been waited for.
pid_t deadPid() {
  const pid_t child = ::fork();
  if (child == 0) {
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}
#endif

TEST(HostFiles, RemovesOnlyTheTemporariesOfProcessesThatNoLongerRun) {
  test::TempDrives temp;
#ifdef _WIN32
  const LivingChild living;
  ASSERT_NE(living.process.hProcess, nullptr);
  const std::string alive = std::to_string(living.process.dwProcessId);
  const auto deadId = deadPid();
  ASSERT_NE(deadId, 0u);
  const std::string dead = std::to_string(deadId);
#else
  const std::string dead = std::to_string(deadPid());
  const std::string alive = std::to_string(::getppid());
#endif
  const std::vector<std::string> removed{"C:\\v\\~qm" + dead + "-0.tmp",
                                         "C:\\v\\~qm" + dead + "-17.tmp"};
  const std::vector<std::string> kept{
      "C:\\v\\~qm" + alive + "-0.tmp",    "C:\\v\\~qm" + dead + "-x.tmp",
      "C:\\v\\~qm" + dead + ".tmp",       "C:\\v\\qm" + dead + "-1.tmp",
      "C:\\v\\~qm" + dead + "-1.tmp.avs", "C:\\w\\~qm" + dead + "-0.tmp"};
  for (const auto* list : {&removed, &kept}) {
    for (const auto& path : *list) {
      temp.put(path, "x");
    }
  }
  temp.files().writeText("C:\\v\\a.avs", "a\r\n");
  for (const auto& path : removed) {
    EXPECT_FALSE(temp.exists(path)) << path;
  }
  for (const auto& path : kept) {
    EXPECT_TRUE(temp.exists(path)) << path;
  }

  // A folder is looked at once a run.
  temp.put(removed.front(), "x");
  temp.files().writeText("C:\\v\\b.avs", "b\r\n");
  EXPECT_TRUE(temp.exists(removed.front()));
  temp.files().beginRun();
  temp.files().writeText("C:\\v\\b.avs", "b\r\n");
  EXPECT_FALSE(temp.exists(removed.front()));
}

// A linked folder is resolved anew in every run: the link may have changed in between.
TEST(FileSet, ALinkChangedBetweenRunsIsFollowedAnew) {
#ifdef _WIN32
  GTEST_SKIP()
      << "Making a symbolic link needs a privilege on Windows that a test cannot count on.";
#endif
  test::TempDrives temp;
  temp.put("C:\\v\\a.avs");
  temp.put("C:\\w\\a.avs");
  const auto link = temp.root() / "c" / "link";
  std::filesystem::create_directory_symlink("v", link);
  HostFiles& files = temp.files();
  const auto sameAsIn = [&files](const char* folderFile) {
    FileSet set(files);
    set.add(folderFile);
    return set.find("C:\\link\\new.avs") != nullptr;
  };
  EXPECT_TRUE(sameAsIn("C:\\v\\new.avs"));
  std::filesystem::remove(link);
  std::filesystem::create_directory_symlink("w", link);
  files.beginRun();
  EXPECT_FALSE(sameAsIn("C:\\v\\new.avs"));
  EXPECT_TRUE(sameAsIn("C:\\w\\new.avs"));
}

TEST(DiskWrites, CreatingNeverReplacesAnExistingFile) {
  test::TempDrives temp;
  temp.put("C:\\v\\mine.txt", "someone's");
  try {
    systemDiskWrites().createFile(temp.host("C:\\v\\mine.txt"), "ours");
    ADD_FAILURE() << "an existing file was opened";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::errc::file_exists);
  }
  EXPECT_EQ(temp.read("C:\\v\\mine.txt"), "someone's");
}

} // namespace
} // namespace qm
