#include "platform/drivemap.h"
#include "platform/error.h"
#include "platform/hostfiles.h"
#include "platform/inifile.h"
#include "platform/linebuffer.h"
#include "platform/strictint.h"
#include "platform/winpath.h"
#include "support/testsupport.h"

#include <filesystem>
#include <fstream>
#include <system_error>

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
