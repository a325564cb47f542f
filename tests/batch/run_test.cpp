#include "batch/conversionbatch.h"
#include "platform/error.h"
#include "platform/winpath.h"
#include "support/runharness.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace qm {
namespace {

using test::crlf;
using test::FakeDialogs;
using test::RunHarness;
using test::TempDrives;

using Answer = std::optional<std::vector<std::string>>;
using Files = std::vector<std::string>;

// Short Deshaker settings pieces and a plug-in path, so that the pass scripts stay readable.
ConversionOptions baseOptions() {
  ConversionOptions options;
  options.Label_VDub_Plugin = "C:\\vd\\plugins\\Deshaker.vdf";
  options.DeshakePart1a = "\"18|1|30|";
  options.DeshakePart1b = "\"18|2|30|";
  options.DeshakePart2 = "|0|1\"";
  return options;
}

// The expected text of a Deshaker pass script over a view that is only `source`, written at the
// Deshake names of the script `view` (a_L for a_L.avs), with that view's log beside the left
// script in C:\v\.
std::string passScript(const std::string& source, int pass, const std::string& view,
                       const std::string& colour = "") {
  return source +
         "\nConvertToRGB32\n"
         "LoadVirtualDubPlugin (\"C:\\vd\\plugins\\Deshaker.vdf\", \"deshaker\", preroll=0)\n"
         "deshaker(\"18|" +
         std::to_string(pass) + "|30|C:\\v\\Deshaker_" + view + ".log|0|1\")\n" + colour;
}

// One run on fresh drives: every file the dialogs return exists (empty), as do `existing`.
struct Harness {
  TempDrives drives;
  RunHarness harness{drives};
  FakeDialogs& dialogs = harness.dialogs;
  RememberedFolders& folders = harness.folders;
  Files& writes = harness.writes;
  std::vector<std::pair<int, int>>& progress = harness.progress;

  explicit Harness(const std::vector<Answer>& answers, const Files& existing = {}) {
    for (const auto& answer : answers) {
      harness.answer(answer);
    }
    for (const auto& file : existing) {
      drives.put(file);
    }
  }

  RunOutcome run(const ConversionOptions& options) { return harness.run(options); }
};

Files selectionFiles(const std::vector<Answer>& answers, const Files& existing) {
  Files files = existing;
  for (const auto& answer : answers) {
    const auto& chosen = answer.value_or(Files{});
    files.insert(files.end(), chosen.begin(), chosen.end());
  }
  return files;
}

Files sortedUnion(Files a, const Files& b) {
  a.insert(a.end(), b.begin(), b.end());
  std::sort(a.begin(), a.end());
  a.erase(std::unique(a.begin(), a.end()), a.end());
  return a;
}

struct Written {
  std::string path;
  std::string content; // LF line ends
};

struct WholeFileCase {
  const char* name;
  std::function<void(ConversionOptions&)> set;
  std::vector<Answer> answers;
  Files existing;
  std::vector<Written> written; // in the order written
};

void checkWholeFiles(const WholeFileCase& c) {
  SCOPED_TRACE(c.name);
  ConversionOptions options = baseOptions();
  c.set(options);
  Harness h(c.answers, c.existing);
  const RunOutcome outcome = h.run(options);
  EXPECT_EQ(outcome.end, RunOutcome::End::Finished);
  EXPECT_EQ(h.dialogs.openRequests.size(), c.answers.size());
  Files paths;
  for (const auto& w : c.written) {
    paths.push_back(w.path);
    EXPECT_EQ(h.drives.read(w.path), crlf(w.content)) << w.path;
  }
  EXPECT_EQ(h.writes, paths);
  EXPECT_EQ(outcome.scriptsWritten, paths);
  EXPECT_EQ(h.drives.allFiles(), sortedUnion(selectionFiles(c.answers, c.existing), paths));
}

const std::string kNoRightFiles = "Nothing to convert: \"Separate L and R files\" input needs "
                                  "the right files too, and none was chosen.";

const Answer kLeftAR = Files{"C:\\v\\a_L.avi"};
const Answer kRightSub = Files{"C:\\v\\r\\a_R.avi"};

TEST(ConvertFiles, PairingAndNamingWriteTheseScripts) {
  const WholeFileCase cases[] = {
      {"separate input pairs by position",
       [](ConversionOptions&) {},
       {Files{"C:\\v\\a_L.avi", "C:\\v\\b_L.avi"}, Files{"C:\\v\\a_R.avi", "C:\\v\\b_R.avi"}},
       {},
       {{"C:\\v\\a_L.avs", "AVISource(\"a_L.avi\")\n"},
        {"C:\\v\\a_R.avs", "AVISource(\"a_R.avi\")\n"},
        {"C:\\v\\b_L.avs", "AVISource(\"b_L.avi\")\n"},
        {"C:\\v\\b_R.avs", "AVISource(\"b_R.avi\")\n"}}},
      {"file prefix",
       [](ConversionOptions& o) { o.FilePrefix = "new_"; },
       {Files{"C:\\v\\beach_L.avi"}, Files{"C:\\v\\beach_R.avi"}},
       {},
       {{"C:\\v\\new_beach_L.avs", "AVISource(\"beach_L.avi\")\n"},
        {"C:\\v\\new_beach_R.avs", "AVISource(\"beach_R.avi\")\n"}}},
      {"mono output keeps the left tag",
       [](ConversionOptions& o) {
         o.FilePrefix = "new_";
         o.RadioGroup_Output_Format = 3;
       },
       {Files{"C:\\v\\beach_L.avi"}, Files{"C:\\v\\beach_R.avi"}},
       {},
       {{"C:\\v\\new_beach_L.avs", "AVISource(\"beach_L.avi\")\n"}}},
      {"right file on another drive",
       [](ConversionOptions& o) { o.FilePrefix = "p_"; },
       {Files{"C:\\a\\x-left.avi"}, Files{"D:\\b\\other.avi"}},
       {},
       {{"C:\\a\\p_x_L.avs", "AVISource(\"x-left.avi\")\n"},
        {"D:\\b\\p_x_R.avs", "AVISource(\"other.avi\")\n"}}},
      {"right file on another drive, mono output of the right view",
       [](ConversionOptions& o) {
         o.RadioGroup_Output_Format = 3;
         o.CheckBox_Reverse_LR = true;
       },
       {Files{"C:\\a\\x-left.avi"}, Files{"D:\\b\\other.avi"}},
       {},
       {{"C:\\a\\x-left.avs", "AVISource(\"D:\\b\\other.avi\")\n"}}},
      {"MVC reference: the -l and -r files",
       [](ConversionOptions& o) { o.CheckBox_MVC_Ref = true; },
       {Files{"C:\\rec\\beach.mp4"}},
       {"C:\\rec\\beach-l.avi", "C:\\rec\\beach-r.avi"},
       {{"C:\\rec\\beach_L.avs", "AVISource(\"beach-l.avi\")\n"},
        {"C:\\rec\\beach_R.avs", "AVISource(\"beach-r.avi\")\n"}}},
      {"MVC reference: the _l and _r files when the -l pair is incomplete",
       [](ConversionOptions& o) { o.CheckBox_MVC_Ref = true; },
       {Files{"C:\\rec\\beach.mp4"}},
       {"C:\\rec\\beach-l.avi", "C:\\rec\\beach_l.avi", "C:\\rec\\beach_r.avi"},
       {{"C:\\rec\\beach_L.avs", "AVISource(\"beach_l.avi\")\n"},
        {"C:\\rec\\beach_R.avs", "AVISource(\"beach_r.avi\")\n"}}},
  };
  for (const auto& c : cases) {
    checkWholeFiles(c);
  }
}

TEST(ConvertFiles, SourceLinesOfEveryImportOption) {
  Files pictures250;
  for (int i = 1; i <= 250; ++i) {
    std::string number = std::to_string(i);
    pictures250.push_back("C:\\p\\img" + std::string(4 - number.size(), '0') + number + ".png");
  }
  const auto monoPictures = [](ConversionOptions& o) {
    o.RadioGroup_Input_Format = 3;
    o.RadioGroup_Output_Format = 3;
    o.RadioGroup_Import_Options = 2;
  };
  const WholeFileCase cases[] = {
      {"DirectShow",
       [](ConversionOptions& o) { o.RadioGroup_Import_Options = 1; },
       {Files{"C:\\v\\a.mp4"}, Files{"C:\\v\\r\\b.mp4"}},
       {},
       {{"C:\\v\\a_L.avs", "DirectShowSource(\"a.mp4\")\n"},
        {"C:\\v\\r\\a_R.avs", "DirectShowSource(\"b.mp4\")\n"}}},
      {"deinterlaced DirectShow of one file",
       [](ConversionOptions& o) {
         o.RadioGroup_Input_Format = 3;
         o.RadioGroup_Output_Format = 3;
         o.RadioGroup_Import_Options = 1;
         o.CheckBox_Output_DI = true;
       },
       {Files{"C:\\v\\beach.mts"}},
       {},
       {{"C:\\v\\DI_beach.avs", "DirectShowSource(\"beach.mts\")\n"},
        {"C:\\v\\DI_beach_R.avs", "DirectShowSource(\"beach.mts\")\n"},
        {"C:\\v\\beach.avs", "AVISource(\"DI_beach.avi\")\n"}}},
      {"deinterlaced, separate output reversed, right in a sub-folder",
       [](ConversionOptions& o) {
         o.CheckBox_Output_DI = true;
         o.CheckBox_Reverse_LR = true;
       },
       {kLeftAR, kRightSub},
       {},
       {{"C:\\v\\DI_a_L.avs", "AVISource(\"a_L.avi\")\n"},
        {"C:\\v\\r\\DI_a_R.avs", "AVISource(\"a_R.avi\")\n"},
        {"C:\\v\\a_L.avs", "AVISource(\"r\\DI_a_R.avi\")\n"},
        {"C:\\v\\r\\a_R.avs", "AVISource(\"..\\DI_a_L.avi\")\n"}}},
      {"250 pictures make one pair",
       monoPictures,
       {pictures250},
       {},
       {{"C:\\p\\img0001.avs", "ImageSource(\"C:\\p\\img%04d.png\", 1 , 250 , 25)\n"}}},
      {"unpadded picture numbers and a frame-rate text",
       [&](ConversionOptions& o) {
         monoPictures(o);
         o.Edit_import_picture_FR = "23.976";
       },
       {Files{"C:\\p\\img9.png", "C:\\p\\img10.png"}},
       {},
       {{"C:\\p\\img9.avs", "ImageSource(\"C:\\p\\img%d.png\", 9 , 10 , 23.976)\n"}}},
      {"a picture numbered only in its folder name",
       monoPictures,
       {Files{"C:\\take2\\shot.png"}},
       {},
       {{"C:\\take2\\shot.avs", "ImageSource(\"C:\\take%01d\\shot.png\", 2 , 2 , 25)\n"}}},
      {"separate pictures in two folders",
       [](ConversionOptions& o) { o.RadioGroup_Import_Options = 2; },
       {Files{"C:\\p\\l\\img001.png", "C:\\p\\l\\img002.png", "C:\\p\\l\\img003.png"},
        Files{"D:\\q\\img001.png", "D:\\q\\img002.png", "D:\\q\\img003.png"}},
       {},
       {{"C:\\p\\l\\img001_L.avs", "ImageSource(\"C:\\p\\l\\img%03d.png\", 1 , 3 , 25)\n"},
        {"D:\\q\\img001_R.avs", "ImageSource(\"D:\\q\\img%03d.png\", 1 , 3 , 25)\n"}}},
      {"separate pictures, mono output of the right view: no relative folder",
       [](ConversionOptions& o) {
         o.RadioGroup_Import_Options = 2;
         o.RadioGroup_Output_Format = 3;
         o.CheckBox_Reverse_LR = true;
       },
       {Files{"C:\\p\\l\\img001.png", "C:\\p\\l\\img003.png"},
        Files{"C:\\p\\r\\img001.png", "C:\\p\\r\\img003.png"}},
       {},
       {{"C:\\p\\l\\img001.avs", "ImageSource(\"C:\\p\\r\\img%03d.png\", 1 , 3 , 25)\n"}}},
  };
  for (const auto& c : cases) {
    checkWholeFiles(c);
  }
}

// Every row of what a pair writes for separate and mono output, by Deshaker and Reverse L-R,
// with the left file in C:\v\ and the right file in C:\v\r\ (or one mono file C:\v\m.avi).
TEST(ConvertFiles, ScriptOutputByFormatDeshakerAndReverse) {
  const auto options = [](int output, bool deshake, bool reverse, int colour) {
    return [=](ConversionOptions& o) {
      o.RadioGroup_Output_Format = output;
      o.CheckBox_Deshake = deshake;
      o.CheckBox_Reverse_LR = reverse;
      o.ComboBox_Colour = colour;
    };
  };
  const auto monoInput = [](std::function<void(ConversionOptions&)> set) {
    return [=](ConversionOptions& o) {
      set(o);
      o.RadioGroup_Input_Format = 3;
    };
  };
  // "Stabilise both eyes alike".
  const auto alike = [](std::function<void(ConversionOptions&)> set) {
    return [=](ConversionOptions& o) {
      set(o);
      o.CheckBox_Deshake_Alike = true;
    };
  };
  const std::string left = "AVISource(\"a_L.avi\")";
  const std::string right = "AVISource(\"a_R.avi\")";
  const std::string leftFromR = "AVISource(\"..\\a_L.avi\")";
  const std::string rightFromL = "AVISource(\"r\\a_R.avi\")";
  const std::string mono = "AVISource(\"m.avi\")";
  const Answer monoFile = Files{"C:\\v\\m.avi"};
  const WholeFileCase cases[] = {
      {"separate",
       options(0, false, false, 1),
       {kLeftAR, kRightSub},
       {},
       {{"C:\\v\\a_L.avs", left + "\nConvertToYV12\n"},
        {"C:\\v\\r\\a_R.avs", right + "\nConvertToYV12\n"}}},
      {"separate reversed",
       options(0, false, true, 0),
       {kLeftAR, kRightSub},
       {},
       {{"C:\\v\\a_L.avs", rightFromL + "\n"}, {"C:\\v\\r\\a_R.avs", leftFromR + "\n"}}},
      {"separate with the Deshaker",
       options(0, true, false, 2),
       {kLeftAR, kRightSub},
       {},
       {{"C:\\v\\Deshake_1_a_L.avs", passScript(left, 1, "a_L", "ConvertToYUY2\n")},
        {"C:\\v\\Deshake_2_a_L.avs", passScript(left, 2, "a_L", "ConvertToYUY2\n")},
        {"C:\\v\\r\\Deshake_1_a_R.avs", passScript(right, 1, "a_R", "ConvertToYUY2\n")},
        {"C:\\v\\r\\Deshake_2_a_R.avs", passScript(right, 2, "a_R", "ConvertToYUY2\n")}}},
      {"separate with the Deshaker, reversed",
       options(0, true, true, 0),
       {kLeftAR, kRightSub},
       {},
       {{"C:\\v\\r\\Deshake_1_a_R.avs", passScript(leftFromR, 1, "a_R")},
        {"C:\\v\\r\\Deshake_2_a_R.avs", passScript(leftFromR, 2, "a_R")},
        {"C:\\v\\Deshake_1_a_L.avs", passScript(rightFromL, 1, "a_L")},
        {"C:\\v\\Deshake_2_a_L.avs", passScript(rightFromL, 2, "a_L")}}},
      // Both eyes alike: the right output has only a pass 2, which reads the left output's log.
      {"separate with the Deshaker, both eyes alike",
       alike(options(0, true, false, 2)),
       {kLeftAR, kRightSub},
       {},
       {{"C:\\v\\Deshake_1_a_L.avs", passScript(left, 1, "a_L", "ConvertToYUY2\n")},
        {"C:\\v\\Deshake_2_a_L.avs", passScript(left, 2, "a_L", "ConvertToYUY2\n")},
        {"C:\\v\\r\\Deshake_2_a_R.avs", passScript(right, 2, "a_L", "ConvertToYUY2\n")}}},
      // Reversed, the view written as the left output (the right input) is the analysed one.
      {"separate with the Deshaker, both eyes alike, reversed",
       alike(options(0, true, true, 0)),
       {kLeftAR, kRightSub},
       {},
       {{"C:\\v\\Deshake_1_a_L.avs", passScript(rightFromL, 1, "a_L")},
        {"C:\\v\\Deshake_2_a_L.avs", passScript(rightFromL, 2, "a_L")},
        {"C:\\v\\r\\Deshake_2_a_R.avs", passScript(leftFromR, 2, "a_L")}}},
      {"separate without the Deshaker, both eyes alike",
       alike(options(0, false, false, 0)),
       {kLeftAR, kRightSub},
       {},
       {{"C:\\v\\a_L.avs", left + "\n"}, {"C:\\v\\r\\a_R.avs", right + "\n"}}},
      {"separate from mono input with the Deshaker, reversed",
       monoInput(options(0, true, true, 0)),
       {monoFile},
       {},
       {{"C:\\v\\Deshake_1_m_R.avs", passScript(mono, 1, "m_R")},
        {"C:\\v\\Deshake_2_m_R.avs", passScript(mono, 2, "m_R")},
        {"C:\\v\\Deshake_1_m_L.avs", passScript(mono, 1, "m_L")},
        {"C:\\v\\Deshake_2_m_L.avs", passScript(mono, 2, "m_L")}}},
      {"mono, no colour item selected",
       options(3, false, false, -1),
       {kLeftAR, kRightSub},
       {},
       {{"C:\\v\\a_L.avs", left + "\n"}}},
      {"mono reversed",
       options(3, false, true, 3),
       {kLeftAR, kRightSub},
       {},
       {{"C:\\v\\a_L.avs", rightFromL + "\nConvertToRGB24\n"}}},
      {"mono with the Deshaker",
       options(3, true, false, 4),
       {kLeftAR, kRightSub},
       {},
       {{"C:\\v\\Deshake_1_a_L.avs", passScript(left, 1, "a_L", "ConvertToRGB32\n")},
        {"C:\\v\\Deshake_2_a_L.avs", passScript(left, 2, "a_L", "ConvertToRGB32\n")}}},
      {"mono with the Deshaker, reversed",
       options(3, true, true, 0),
       {kLeftAR, kRightSub},
       {},
       {{"C:\\v\\Deshake_1_a_L.avs", passScript(rightFromL, 1, "a_L")},
        {"C:\\v\\Deshake_2_a_L.avs", passScript(rightFromL, 2, "a_L")}}},
      {"mono with the Deshaker, both eyes alike: as without",
       alike(options(3, true, false, 4)),
       {kLeftAR, kRightSub},
       {},
       {{"C:\\v\\Deshake_1_a_L.avs", passScript(left, 1, "a_L", "ConvertToRGB32\n")},
        {"C:\\v\\Deshake_2_a_L.avs", passScript(left, 2, "a_L", "ConvertToRGB32\n")}}},
      {"mono from mono input with the Deshaker, reversed",
       monoInput(options(3, true, true, 0)),
       {monoFile},
       {},
       {{"C:\\v\\Deshake_1_m.avs", passScript(mono, 1, "m")},
        {"C:\\v\\Deshake_2_m.avs", passScript(mono, 2, "m")}}},
  };
  for (const auto& c : cases) {
    checkWholeFiles(c);
  }
}

// Runs whose scripts other stages fill: the files written and, where it is fixed already here,
// their first line.
TEST(ConvertFiles, WritesTheseFiles) {
  const struct {
    const char* name;
    std::function<void(ConversionOptions&)> set;
    std::vector<Answer> answers;
    std::vector<std::pair<std::string, std::string>> written; // path, first line ("": any)
  } cases[] = {
      {"side-by-side",
       [](ConversionOptions& o) { o.RadioGroup_Output_Format = 1; },
       {kLeftAR, kRightSub},
       {{"C:\\v\\a_LR.avs", ""}}},
      {"over-under with a prefix and the Deshaker",
       [](ConversionOptions& o) {
         o.RadioGroup_Output_Format = 2;
         o.FilePrefix = "p_";
         o.CheckBox_Deshake = true;
       },
       {kLeftAR, kRightSub},
       {{"C:\\v\\p_a_OU.avs", ""}}},
      {"a left tag in the folder name",
       [](ConversionOptions& o) { o.RadioGroup_Output_Format = 1; },
       {Files{"C:\\shots_l.2010\\a.avi"}, Files{"C:\\shots_l.2010\\b.avi"}},
       {{"C:\\shots_l.2010\\a_LR.avs", ""}}},
      {"three pairs side-by-side",
       [](ConversionOptions& o) { o.RadioGroup_Output_Format = 1; },
       {Files{"C:\\v\\a_L.avi", "C:\\v\\b_L.avi", "C:\\v\\c_L.avi"},
        Files{"C:\\v\\a_R.avi", "C:\\v\\b_R.avi", "C:\\v\\c_R.avi"}},
       {{"C:\\v\\a_LR.avs", ""}, {"C:\\v\\b_LR.avs", ""}, {"C:\\v\\c_LR.avs", ""}}},
      {"three pairs side-by-side with a batch file named after the last pair",
       [](ConversionOptions& o) {
         o.RadioGroup_Output_Format = 1;
         o.CheckBox_ffmpeg_make = true;
       },
       {Files{"C:\\v\\a_L.avi", "C:\\v\\b_L.avi", "C:\\v\\c_L.avi"},
        Files{"C:\\v\\a_R.avi", "C:\\v\\b_R.avi", "C:\\v\\c_R.avi"}},
       {{"C:\\v\\a_LR.avs", ""},
        {"C:\\v\\b_LR.avs", ""},
        {"C:\\v\\c_LR.avs", ""},
        {"C:\\v\\c_LR.bat", "@echo off"}}},
      {"deinterlaced over-under",
       [](ConversionOptions& o) {
         o.RadioGroup_Output_Format = 2;
         o.CheckBox_Output_DI = true;
       },
       {kLeftAR, kRightSub},
       {{"C:\\v\\DI_a_L.avs", "AVISource(\"a_L.avi\")"},
        {"C:\\v\\r\\DI_a_R.avs", "AVISource(\"a_R.avi\")"},
        {"C:\\v\\a_OU.avs", ""}}},
      {"side-by-side input, separate output: both views open the one file",
       [](ConversionOptions& o) { o.RadioGroup_Input_Format = 1; },
       {Files{"C:\\s\\x.avi", "C:\\s\\y.avi"}},
       {{"C:\\s\\x_L.avs", "AVISource(\"x.avi\")"},
        {"C:\\s\\x_R.avs", "AVISource(\"x.avi\")"},
        {"C:\\s\\y_L.avs", "AVISource(\"y.avi\")"},
        {"C:\\s\\y_R.avs", "AVISource(\"y.avi\")"}}},
      {"deinterlaced over-under pictures: one pair of one clip",
       [](ConversionOptions& o) {
         o.RadioGroup_Input_Format = 2;
         o.RadioGroup_Import_Options = 2;
         o.CheckBox_Output_DI = true;
       },
       {Files{"C:\\p\\img01.png", "C:\\p\\img02.png"}},
       {{"C:\\p\\DI_img01.avs", "ImageSource(\"C:\\p\\img%02d.png\", 1 , 2 , 25)"},
        {"C:\\p\\DI_img01_R.avs", "ImageSource(\"C:\\p\\img%02d.png\", 1 , 2 , 25)"},
        {"C:\\p\\img01_L.avs", "AVISource(\"DI_img01.avi\")"},
        {"C:\\p\\img01_R.avs", "AVISource(\"DI_img01_R.avi\")"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionOptions options = baseOptions();
    c.set(options);
    Harness h(c.answers);
    EXPECT_EQ(h.run(options).end, RunOutcome::End::Finished);
    Files paths;
    for (const auto& [path, firstLine] : c.written) {
      paths.push_back(path);
      const std::string text = h.drives.read(path);
      if (!firstLine.empty()) {
        EXPECT_EQ(text.substr(0, text.find("\r\n") + 2), firstLine + "\r\n") << path;
      }
    }
    EXPECT_EQ(h.writes, paths);
    EXPECT_EQ(h.drives.allFiles(), sortedUnion(selectionFiles(c.answers, {}), paths));
  }
}

TEST(ConvertFiles, AsksForTheInputsWithTheseDialogs) {
  const struct {
    int input;
    bool mvc;
    std::vector<std::string> titles; // one per dialog shown
  } cases[] = {
      {0,
       false,
       {"Select left input video clip(s)/pictures", "Select right input video clip(s)/pictures"}},
      {1, false, {"Select stereo video clip(s)/pictures"}},
      {2, false, {"Select stereo video clip(s)/pictures"}},
      {3, false, {"Select 2D video clip(s)/pictures"}},
      {0, true, {"Select original MVC video clip(s)"}},
      {3, true, {"Select original MVC video clip(s)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.titles.front());
    ConversionOptions options = baseOptions();
    options.RadioGroup_Input_Format = c.input;
    options.CheckBox_MVC_Ref = c.mvc;
    // The right dialog is cancelled (nothing to convert then), or else the left one.
    const bool both = c.titles.size() > 1;
    const std::vector<Answer> answers =
        both ? std::vector<Answer>{Files{"C:\\v\\a.avi"}, std::nullopt}
             : std::vector<Answer>{std::nullopt};
    Harness h(answers);
    h.folders = {"C:\\in", "D:\\right", ""};
    RunOutcome outcome;
    try {
      outcome = h.run(options);
      EXPECT_FALSE(both);
    } catch (const UserError& e) {
      EXPECT_TRUE(both);
      EXPECT_EQ(e.what(), kNoRightFiles);
    }
    ASSERT_EQ(h.dialogs.openRequests.size(), c.titles.size());
    const char* names[] = {"OpenDialog_L", "OpenDialog_R"};
    const char* folders[] = {"C:\\in", "D:\\right"};
    for (std::size_t i = 0; i < c.titles.size(); ++i) {
      const auto& request = h.dialogs.openRequests[i];
      EXPECT_EQ(request.name, names[i]);
      EXPECT_EQ(request.title, c.titles[i]);
      EXPECT_EQ(request.initialFolder, folders[i]);
      EXPECT_TRUE(request.multiSelect);
      ASSERT_EQ(request.filters.size(), 4u);
      EXPECT_EQ(request.filters.front().description,
                c.mvc ? "Video files (*.avi *.mp4 *.mts *.m2ts *.mkv *.mov *.mpg *.mpeg *.m2v *.ts "
                        "*.vob *.wmv)"
                      : "AVI files (*.avi)");
      EXPECT_EQ(request.filters.back().description, "All files (*)");
      EXPECT_EQ(request.filters.back().pattern, "*");
    }
    if (!both) {
      EXPECT_EQ(outcome.end, RunOutcome::End::Cancelled);
    }
  }
}

TEST(ConvertFiles, TheFirstFilterIsOfTheClipsTheImportOptionReads) {
  const char* expected[] = {"AVI files (*.avi)",
                            "Video files (*.avi *.mp4 *.mts *.m2ts *.mkv *.mov *.mpg *.mpeg *.m2v "
                            "*.ts *.vob *.wmv)",
                            "Pictures (*.png *.jpg *.jpeg *.bmp *.tif *.tiff)"};
  for (int import = 0; import < 3; ++import) {
    ConversionOptions options = baseOptions();
    options.RadioGroup_Input_Format = 3;
    options.RadioGroup_Import_Options = import;
    Harness h({std::nullopt});
    h.run(options);
    ASSERT_EQ(h.dialogs.openRequests.size(), 1u);
    const auto& filters = h.dialogs.openRequests.front().filters;
    ASSERT_EQ(filters.size(), 4u);
    EXPECT_EQ(filters.front().description, expected[import]);
    EXPECT_EQ(filters.back().description, "All files (*)");
  }
}

TEST(ConvertFiles, TheRightDialogStartsBesideTheLeftFilesWhenNoRightFolderIsStored) {
  for (const std::string stored : {"", "D:\\right\\"}) {
    Harness h({Files{"C:\\v\\a_L.avi"}, Files{"C:\\v\\a_R.avi"}});
    h.folders = {"C:\\in\\", stored, ""};
    h.run(baseOptions());
    ASSERT_EQ(h.dialogs.openRequests.size(), 2u);
    EXPECT_EQ(h.dialogs.openRequests[1].initialFolder, stored.empty() ? "C:\\v\\" : stored);
  }
}

} // namespace
} // namespace qm

namespace qm {
namespace {

TEST(ConvertFiles, PairsTheSelectionsAndRemembersTheFolders) {
  const struct {
    const char* name;
    int input;
    int import;
    std::vector<Answer> answers;
    RememberedFolders before;
    RememberedFolders after;
    int pairCount; // 0: the run stops with `error` before any file is written
    std::string error = {};
  } cases[] = {
      {"three left and three right files",
       0,
       0,
       {Files{"C:\\l\\a.avi", "C:\\l\\b.avi", "C:\\l\\c.avi"},
        Files{"D:\\r\\a.avi", "D:\\r\\b.avi", "D:\\r\\c.avi"}},
       {"C:\\start", "C:\\start", ""},
       {"C:\\l\\", "D:\\r\\", "D:\\r\\a.avi"},
       3},
      {"three left and two right files",
       0,
       0,
       {Files{"C:\\l\\a.avi", "C:\\l\\b.avi", "C:\\l\\c.avi"},
        Files{"D:\\r\\a.avi", "D:\\r\\b.avi"}},
       {"C:\\start", "C:\\start", ""},
       {"C:\\l\\", "C:\\l\\", "D:\\r\\a.avi"},
       0,
       "\"Separate L and R files\" input pairs the left and right files in their order and needs "
       "as many of each, but 3 left files and 2 right files were chosen. Nothing was converted."},
      {"one left and two right files",
       0,
       0,
       {Files{"C:\\l\\a.avi"}, Files{"D:\\r\\a.avi", "D:\\r\\b.avi"}},
       {"C:\\start", "C:\\start", ""},
       {"C:\\l\\", "C:\\l\\", "D:\\r\\a.avi"},
       0,
       "\"Separate L and R files\" input pairs the left and right files in their order and needs "
       "as many of each, but 1 left file and 2 right files were chosen. Nothing was converted."},
      {"right dialog cancelled after an earlier confirmed one",
       0,
       0,
       {Files{"C:\\l\\a.avi"}, std::nullopt},
       {"C:\\start", "C:\\start", "D:\\old\\x.avi"},
       {"C:\\l\\", "D:\\old\\", "D:\\old\\x.avi"},
       0,
       kNoRightFiles},
      {"right dialog never confirmed",
       0,
       0,
       {Files{"C:\\l\\a.avi"}, std::nullopt},
       {"C:\\start", "C:\\start", ""},
       {"C:\\l\\", "", ""},
       0,
       kNoRightFiles},
      {"side-by-side input",
       1,
       0,
       {Files{"C:\\l\\a.avi", "C:\\l\\b.avi"}},
       {"C:\\start", "C:\\start", "D:\\old\\x.avi"},
       {"C:\\l\\", "C:\\l\\", "D:\\old\\x.avi"},
       2},
      {"separate pictures",
       0,
       2,
       {Files{"C:\\l\\p1.png", "C:\\l\\p2.png", "C:\\l\\p3.png"},
        Files{"D:\\r\\p1.png", "D:\\r\\p3.png"}},
       {"C:\\start", "C:\\start", ""},
       {"C:\\l\\", "D:\\r\\", "D:\\r\\p1.png"},
       1},
      {"over-under pictures",
       2,
       2,
       {Files{"C:\\l\\p1.png", "C:\\l\\p2.png"}},
       {"C:\\start", "C:\\start", ""},
       {"C:\\l\\", "C:\\l\\", ""},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionOptions options = baseOptions();
    options.RadioGroup_Input_Format = c.input;
    options.RadioGroup_Import_Options = c.import;
    options.RadioGroup_Output_Format = 3;
    Harness h(c.answers);
    h.folders = c.before;
    if (c.error.empty()) {
      const RunOutcome outcome = h.run(options);
      EXPECT_EQ(outcome.end, RunOutcome::End::Finished);
      EXPECT_EQ(outcome.pairCount, c.pairCount);
    } else {
      try {
        h.run(options);
        ADD_FAILURE() << "no error";
      } catch (const UserError& e) {
        EXPECT_EQ(e.what(), c.error);
      }
    }
    EXPECT_EQ(h.writes.size(), static_cast<std::size_t>(c.pairCount));
    EXPECT_EQ(h.folders.PathLeft, c.after.PathLeft);
    EXPECT_EQ(h.folders.PathRight, c.after.PathRight);
    EXPECT_EQ(h.folders.RightDialogFirstFile, c.after.RightDialogFirstFile);
  }
}

TEST(ConvertFiles, LeftDialogCancelledChangesNothing) {
  Harness h({std::nullopt});
  h.folders = {"C:\\in", "D:\\right", "D:\\right\\x.avi"};
  const RunOutcome outcome = h.run(baseOptions());
  EXPECT_EQ(outcome.end, RunOutcome::End::Cancelled);
  EXPECT_EQ(h.folders.PathLeft, "C:\\in");
  EXPECT_EQ(h.folders.PathRight, "D:\\right");
  EXPECT_TRUE(h.writes.empty());
}

TEST(ConvertFiles, AConfirmedEmptyLeftSelectionIsNothingToConvert) {
  Harness h({Files{}});
  h.folders = {"C:\\in", "D:\\right", "D:\\right\\x.avi"};
  try {
    h.run(baseOptions());
    ADD_FAILURE() << "no error";
  } catch (const UserError& e) {
    EXPECT_STREQ(e.what(), "Nothing to convert: no input file was chosen.");
  }
  EXPECT_EQ(h.dialogs.openRequests.size(), 1u);
  EXPECT_EQ(h.folders.PathLeft, "C:\\in");
  EXPECT_EQ(h.folders.PathRight, "D:\\right");
  EXPECT_TRUE(h.writes.empty());
}

TEST(ConvertFiles, SideBySideInputAfterASeparateRunUsesTheOneFile) {
  Harness h(
      {Files{"C:\\v\\a_L.avi"}, Files{"C:\\v\\r\\a_R.avi"}, Files{"C:\\s\\x.avi", "C:\\s\\y.avi"}});
  ConversionOptions options = baseOptions();
  h.run(options);
  h.writes.clear();
  options.RadioGroup_Input_Format = 1;
  const RunOutcome outcome = h.run(options);
  EXPECT_EQ(outcome.pairCount, 2);
  EXPECT_EQ(h.dialogs.openRequests.size(), 3u);
  const Files expected{"C:\\s\\x_L.avs", "C:\\s\\x_R.avs", "C:\\s\\y_L.avs", "C:\\s\\y_R.avs"};
  EXPECT_EQ(h.writes, expected);
  for (const auto& path : expected) {
    const std::string source = path.find("x_") != std::string::npos ? "x.avi" : "y.avi";
    EXPECT_EQ(h.drives.read(path).rfind("AVISource(\"" + source + "\")\r\n", 0), 0u) << path;
  }
  EXPECT_EQ(h.folders.PathRight, "C:\\s\\");
}

TEST(ConvertFiles, StopsSilentlyWhereMvcSeparatedFilesAreMissing) {
  const struct {
    Files existing; // beside C:\rec\b.mp4
    const char* missing;
  } cases[] = {
      {{}, "C:\\rec\\b_l.avi"},
      {{"C:\\rec\\b-l.avi"}, "C:\\rec\\b-r.avi"},
      {{"C:\\rec\\b_r.avi"}, "C:\\rec\\b_l.avi"},
      {{"C:\\rec\\b-l.avi", "C:\\rec\\b_r.avi"}, "C:\\rec\\b-r.avi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    Files existing = c.existing;
    existing.insert(existing.end(), {"C:\\rec\\a_l.avi", "C:\\rec\\a_r.avi"});
    const std::vector<Answer> answers{Files{"C:\\rec\\a.mp4", "C:\\rec\\b.mp4"}};
    Harness h(answers, existing);
    test::RecordingLauncher launcher;
    ConversionOptions options = baseOptions();
    options.CheckBox_MVC_Ref = true;
    options.CheckBox_ffmpeg_make = true;
    options.CheckBox_Execute_ffmpeg = true;
    const RunOutcome outcome = h.harness.run(options, &launcher);
    EXPECT_EQ(outcome.end, RunOutcome::End::MvcMissing);
    EXPECT_EQ(outcome.missingFile, c.missing);
    const Files written{"C:\\rec\\a_L.avs", "C:\\rec\\a_R.avs"};
    EXPECT_EQ(h.writes, written);
    EXPECT_EQ(h.drives.read("C:\\rec\\a_R.avs"), crlf("AVISource(\"a_r.avi\")\n"));
    EXPECT_EQ(h.drives.allFiles(), sortedUnion(selectionFiles(answers, existing), written));
    EXPECT_TRUE(launcher.launches.empty());
  }
}

// Errors end the run where they happen: the message is the user's, the files written before
// stay whole, and no temporary file is left behind. A refusal that the options and the names
// decide comes before the first file.
TEST(ConvertFiles, EndsWithTheErrorWhereItHappens) {
  const Answer twoLeft = Files{"C:\\v\\a_L.avi", "C:\\v\\b_L.avi"};
  const Answer twoRight = Files{"C:\\v\\a_R.avi", "C:\\w\\b_R.avi"};
  const struct {
    const char* name;
    std::function<void(ConversionOptions&)> set;
    std::vector<Answer> answers;
    std::function<void(TempDrives&)> prepare;
    const char* message;
    std::vector<Written> written;
    bool dialogsShown = true;
  } cases[] = {
      {"a folder that does not exist",
       [](ConversionOptions&) {},
       {twoLeft, twoRight},
       [](TempDrives& d) { std::filesystem::remove_all(d.host("C:\\w")); },
       "Cannot create file \"C:\\w\\b_R.avs\". No such file or directory",
       {{"C:\\v\\a_L.avs", "AVISource(\"a_L.avi\")\n"},
        {"C:\\v\\a_R.avs", "AVISource(\"a_R.avi\")\n"},
        {"C:\\v\\b_L.avs", "AVISource(\"b_L.avi\")\n"}}},
      {"a script that cannot be replaced",
       [](ConversionOptions&) {},
       {twoLeft, twoRight},
       [](TempDrives& d) {
         d.put("C:\\v\\b_L.avs", "old\r\n");
         d.makeFolder("C:\\w\\b_R.avs");
       },
       // A folder in the way is seen before the first file.
       "Cannot create file \"C:\\w\\b_R.avs\". A folder of that name is there. Nothing was "
       "written.",
       {}},
      {"a deinterlace script that cannot be written",
       [](ConversionOptions& o) { o.CheckBox_Output_DI = true; },
       {twoLeft, twoRight},
       [](TempDrives& d) { d.makeFolder("C:\\w\\DI_b_R.avs"); },
       "Cannot create file \"C:\\w\\DI_b_R.avs\". A folder of that name is there. Nothing was "
       "written.",
       {}},
      {"a picture name without a number",
       [](ConversionOptions& o) {
         o.RadioGroup_Input_Format = 3;
         o.RadioGroup_Import_Options = 2;
       },
       {Files{"C:\\p\\shot.png"}},
       [](TempDrives&) {},
       "Cannot read the picture number of \"C:\\p\\shot.png\": '' is not a valid integer value",
       {}},
      {"an offset that is not a number",
       [](ConversionOptions& o) { o.Edit_Offset = "3x"; },
       {twoLeft, twoRight},
       [](TempDrives&) {},
       "'3x' is not a valid integer value",
       {}},
      {"a missing .vcf file",
       [](ConversionOptions& o) {
         o.CheckBox_VD_MakeJobs = true;
         o.Edit_vcf_deint = "C:\\vd\\deint.vcf";
         o.VcfDeintPath = "C:\\vd\\deint.vcf";
         o.VcfSeparatePath = "C:\\vd\\gone.vcf";
         o.VcfLRPath = "C:\\vd\\lr.vcf";
       },
       {twoLeft, twoRight},
       [](TempDrives& d) {
         d.put("C:\\vd\\deint.vcf");
         d.put("C:\\vd\\lr.vcf");
       },
       "Cannot open file \"C:\\vd\\gone.vcf\". No such file or directory",
       {}},
      {"an empty .vcf path, read even when there is no pair",
       [](ConversionOptions& o) {
         o.CheckBox_VD_MakeJobs = true;
         o.Edit_vcf_deint = "C:\\vd\\deint.vcf";
         o.VcfDeintPath = "C:\\vd\\deint.vcf";
         o.VcfLRPath = "C:\\vd\\lr.vcf";
       },
       {twoLeft, std::nullopt},
       [](TempDrives& d) {
         d.put("C:\\vd\\deint.vcf");
         d.put("C:\\vd\\lr.vcf");
       },
       "Cannot open file \"\". No file is chosen for \"VCF for separate output\".",
       {}},
      {"the .vcf files are read in their order",
       [](ConversionOptions& o) {
         o.CheckBox_VD_MakeJobs = true;
         o.Edit_vcf_deint = "C:\\vd\\deint.vcf";
         o.VcfDeintPath = "C:\\vd\\deint.vcf";
       },
       {twoLeft, twoRight},
       [](TempDrives&) {},
       "Cannot open file \"C:\\vd\\deint.vcf\". No such file or directory",
       {}},
      {"MVC reference with separate pictures is refused before any dialog",
       [](ConversionOptions& o) {
         o.CheckBox_MVC_Ref = true;
         o.RadioGroup_Import_Options = 2;
       },
       {},
       [](TempDrives&) {},
       "Pictures cannot be imported with \"Separate files MVC reference\" and \"Separate L and "
       "R files\" input. Untick one of them.",
       {},
       false},
      {"an output format that is not an item",
       [](ConversionOptions& o) { o.RadioGroup_Output_Format = 4; },
       {},
       [](TempDrives&) {},
       "'4' is not an item of \"Output Format\".",
       {},
       false},
      {"a mono script that would replace its own input",
       [](ConversionOptions& o) {
         o.RadioGroup_Input_Format = 3;
         o.RadioGroup_Output_Format = 3;
       },
       {Files{"C:\\v\\m.avs"}},
       [](TempDrives&) {},
       "Cannot create file \"C:\\v\\m.avs\". It is one of the chosen input files, and writing "
       "it would destroy it.",
       {}},
      {"a later pair's input named like an earlier pair's script",
       [](ConversionOptions&) {},
       {Files{"C:\\v\\a_L.avi", "C:\\v\\a_R.avs"}, Files{"C:\\v\\r.avi", "C:\\v\\q.avi"}},
       [](TempDrives&) {},
       "Cannot create file \"C:\\v\\a_R.avs\". It is one of the chosen input files, and writing "
       "it would destroy it.",
       {}},
      {"a deinterlace script named like a chosen input, in another case",
       [](ConversionOptions& o) {
         o.RadioGroup_Input_Format = 3;
         o.RadioGroup_Output_Format = 3;
         o.CheckBox_Output_DI = true;
       },
       {Files{"C:\\v\\x.avi", "C:\\v\\di_x.avs"}},
       [](TempDrives&) {},
       "Cannot create file \"C:\\v\\DI_x.avs\". It is one of the chosen input files, and "
       "writing it would destroy it.",
       {}},
      {"two inputs that lead to the same script",
       [](ConversionOptions& o) {
         o.RadioGroup_Input_Format = 3;
         o.RadioGroup_Output_Format = 3;
         o.RadioGroup_Import_Options = 1;
       },
       {Files{"C:\\v\\m.avi", "C:\\v\\m.mp4"}},
       [](TempDrives&) {},
       "Cannot create file \"C:\\v\\m.avs\". This run has already written it for another input, "
       "and writing it again would replace it. Rename one of the inputs or convert them in "
       "separate runs.",
       {}},
      {"a deinterlace script another pair has written",
       [](ConversionOptions& o) {
         o.RadioGroup_Input_Format = 3;
         o.RadioGroup_Output_Format = 3;
         o.CheckBox_Output_DI = true;
       },
       {Files{"C:\\v\\m.avi", "C:\\v\\m_R.avi"}},
       [](TempDrives&) {},
       "Cannot create file \"C:\\v\\DI_m_R.avs\". This run has already written it for another "
       "input, and writing it again would replace it. Rename one of the inputs or convert them "
       "in separate runs.",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionOptions options = baseOptions();
    c.set(options);
    Harness h(c.answers);
    c.prepare(h.drives);
    const Files before = h.drives.allFiles();
    try {
      h.run(options);
      ADD_FAILURE() << "no error";
    } catch (const UserError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(h.dialogs.openRequests.size(), c.dialogsShown ? c.answers.size() : 0u);
    Files paths;
    for (const auto& w : c.written) {
      paths.push_back(w.path);
      EXPECT_EQ(h.drives.read(w.path), crlf(w.content)) << w.path;
    }
    EXPECT_EQ(h.writes, paths);
    EXPECT_EQ(h.drives.allFiles(), sortedUnion(before, paths));
    if (c.dialogsShown) {
      EXPECT_EQ(h.folders.PathLeft, winpath::Folder(c.answers.front()->front()));
    }
  }
}

TEST(ConvertFiles, ReadOnlyScriptIsNotReplaced) {
  Harness h({Files{"C:\\v\\a_L.avi", "C:\\v\\b_L.avi"}, Files{"C:\\v\\a_R.avi", "C:\\v\\b_R.avi"}});
  h.drives.put("C:\\v\\b_L.avs", "old\r\n");
  std::filesystem::permissions(h.drives.host("C:\\v\\b_L.avs"),
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::group_read |
                                   std::filesystem::perms::others_read);
  try {
    h.run(baseOptions());
    ADD_FAILURE() << "no error";
  } catch (const UserError& e) {
    EXPECT_STREQ(e.what(), "Cannot create file \"C:\\v\\b_L.avs\". Permission denied");
  }
  EXPECT_EQ(h.writes, (Files{"C:\\v\\a_L.avs", "C:\\v\\a_R.avs"}));
  EXPECT_EQ(h.drives.read("C:\\v\\b_L.avs"), "old\r\n");
}

TEST(ConvertFiles, ReportsProgressAndWhatTheScriptsOpen) {
  const struct {
    const char* name;
    std::function<void(ConversionOptions&)> set;
    std::vector<Answer> answers;
    int pairCount;
    Files scripts;
    Files opened;
  } cases[] = {
      {"deinterlaced pairs",
       [](ConversionOptions& o) { o.CheckBox_Output_DI = true; },
       {Files{"C:\\v\\a_L.avi", "C:\\v\\b_L.avi"}, Files{"C:\\v\\r\\a_R.avi", "C:\\v\\r\\b_R.avi"}},
       2,
       {"C:\\v\\DI_a_L.avs", "C:\\v\\r\\DI_a_R.avs", "C:\\v\\a_L.avs", "C:\\v\\r\\a_R.avs",
        "C:\\v\\DI_b_L.avs", "C:\\v\\r\\DI_b_R.avs", "C:\\v\\b_L.avs", "C:\\v\\r\\b_R.avs"},
       {"C:\\v\\a_L.avi", "C:\\v\\r\\a_R.avi", "C:\\v\\DI_a_L.avi", "C:\\v\\r\\DI_a_R.avi",
        "C:\\v\\b_L.avi", "C:\\v\\r\\b_R.avi", "C:\\v\\DI_b_L.avi", "C:\\v\\r\\DI_b_R.avi"}},
      {"one file with the Deshaker",
       [](ConversionOptions& o) {
         o.RadioGroup_Input_Format = 3;
         o.CheckBox_Deshake = true;
       },
       {Files{"C:\\v\\m.avi"}},
       1,
       {"C:\\v\\Deshake_1_m_L.avs", "C:\\v\\Deshake_2_m_L.avs", "C:\\v\\Deshake_1_m_R.avs",
        "C:\\v\\Deshake_2_m_R.avs"},
       {"C:\\v\\m.avi"}},
      {"separate pictures",
       [](ConversionOptions& o) {
         o.RadioGroup_Import_Options = 2;
         o.RadioGroup_Output_Format = 3;
       },
       {Files{"C:\\p\\i1.png", "C:\\p\\i2.png"}, Files{"C:\\q\\i1.png", "C:\\q\\i2.png"}},
       1,
       {"C:\\p\\i1.avs"},
       {"C:\\p\\i1.png", "C:\\p\\i2.png", "C:\\q\\i1.png", "C:\\q\\i2.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionOptions options = baseOptions();
    c.set(options);
    Harness h(c.answers);
    const RunOutcome outcome = h.run(options);
    EXPECT_EQ(outcome.pairCount, c.pairCount);
    EXPECT_EQ(outcome.scriptsWritten, c.scripts);
    EXPECT_EQ(outcome.filesOpenedByScripts, c.opened);
    std::vector<std::pair<int, int>> progress;
    for (int i = 1; i <= c.pairCount; ++i) {
      progress.emplace_back(i, c.pairCount);
    }
    EXPECT_EQ(h.progress, progress);
  }
}

} // namespace
} // namespace qm
