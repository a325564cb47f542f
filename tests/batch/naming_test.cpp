#include "batch/naming.h"
#include "model/runbuffers.h"
#include "platform/error.h"
#include "platform/winpath.h"
#include "stages/sourcelines.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(LeftTags, AreRemovedFromTheFileName) {
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"beach_L.avi", "beach.avi"},
      {"beach-left.mov", "beach.mov"},
      {"beach.avi", "beach.avi"},
      {"a-l.avi", "a.avi"},
      {"a-L.avi", "a.avi"},
      {"a_l.avi", "a.avi"},
      {"a-Left.avi", "a.avi"},
      {"a-LEFT.avi", "a.avi"},
      {"a_left.avi", "a.avi"},
      {"a_Left.avi", "a.avi"},
      {"a_LEFT.avi", "a.avi"},
      {"a_lEFT.avi", "a_lEFT.avi"},
      {"a_L.b_l.avi", "a.b.avi"},
      {"a_$#.avi", "a.avi"},
      {"a_L", "a_L"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(removeLeftTags(c.name), c.expected) << c.name;
  }
}

TEST(PicturePattern, ComesFromTheDigitRunNearestTheLastDot) {
  const struct {
    const char* first;
    const char* last;
    const char* pattern;
    long long firstNumber;
    long long lastNumber;
  } cases[] = {
      {"C:\\p\\img0001.png", "C:\\p\\img0250.png", "C:\\p\\img%04d.png", 1, 250},
      {"C:\\p\\img9.png", "C:\\p\\img10.png", "C:\\p\\img%d.png", 9, 10},
      {"C:\\p\\img1.png", "C:\\p\\img9.png", "C:\\p\\img%01d.png", 1, 9},
      {"C:\\p\\img10.png", "C:\\p\\img99.png", "C:\\p\\img%02d.png", 10, 99},
      {"C:\\take2\\shot.png", "C:\\take2\\shot.png", "C:\\take%01d\\shot.png", 2, 2},
      {"C:\\p\\s07_a.tif", "C:\\p\\s12_a.tif", "C:\\p\\s%02d_a.tif", 7, 12},
      {"C:\\v2.1\\p\\a7b", "C:\\v2.1\\p\\a7b", "C:\\v%01d.1\\p\\a7b", 2, 2},
      {"C:\\100%\\a%b01.png", "C:\\100%\\a%b12.png", "C:\\100%%\\a%%b%02d.png", 1, 12},
  };
  for (const auto& c : cases) {
    const PictureRange range = picturePattern(c.first, c.last);
    EXPECT_EQ(range.pattern, c.pattern) << c.last;
    EXPECT_EQ(range.first, c.firstNumber) << c.first;
    EXPECT_EQ(range.last, c.lastNumber) << c.last;
  }
}

TEST(PicturePattern, WithoutANumberIsAnError) {
  const struct {
    const char* path;
    const char* message;
  } cases[] = {
      {"C:\\p\\shot.png",
       "Cannot read the picture number of \"C:\\p\\shot.png\": '' is not a valid integer value"},
      {"C:\\p\\shot",
       "Cannot read the picture number of \"C:\\p\\shot\": '' is not a valid integer value"},
      {"C:\\p\\img99999999999.png",
       "Cannot read the picture number of \"C:\\p\\img99999999999.png\": '99999999999' is not a "
       "valid integer value"},
  };
  for (const auto& c : cases) {
    try {
      picturePattern(c.path, c.path);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const UserError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

std::string describeNames(const ClipPair& p) {
  return "L " + p.ScriptPathL + "\nR " + p.ScriptPathR + "\nLR " + p.ScriptPathLR + "\nOU " +
         p.ScriptPathOU + "\nmain " + p.MainScriptPath + "\nDI " + p.DeintScriptNameL + " " +
         p.DeintScriptNameR + " " + p.DeintScriptPathL + " " + p.DeintScriptPathR + "\nclip " +
         p.DeintClipL + " " + p.DeintClipR + "\nhist " + p.HistFileL + " " + p.HistFileR +
         "\nrel " + p.RightRelDir + "\n";
}

TEST(NameClipPair, SetsEveryName) {
  const struct {
    const char* name;
    int output;
    const char* prefix;
    const char* left;
    const char* right;
    const char* expected;
  } cases[] = {
      {"separate with a prefix", 0, "new_", "C:\\v\\beach_L.avi", "C:\\v\\beach_R.avi",
       R"(L C:\v\new_beach_L.avs
R C:\v\new_beach_R.avs
LR C:\v\new_beach_LR.avs
OU C:\v\new_beach_OU.avs
main C:\v\new_beach_L.avs
DI DI_beach_L.avs DI_beach_R.avs C:\v\DI_beach_L.avs C:\v\DI_beach_R.avs
clip DI_beach_L.avi DI_beach_R.avi
hist Hist_beach_L.txt Hist_beach_R.txt
rel 
)"},
      {"mono output keeps the tag", 3, "new_", "C:\\v\\beach_L.avi", "C:\\v\\beach_R.avi",
       R"(L C:\v\new_beach_L.avs
R C:\v\new_beach_L.avs
LR C:\v\new_beach_L_LR.avs
OU C:\v\new_beach_L_OU.avs
main C:\v\new_beach_L.avs
DI DI_beach_L.avs DI_beach_R.avs C:\v\DI_beach_L.avs C:\v\DI_beach_R.avs
clip DI_beach_L.avi DI_beach_R.avi
hist Hist_beach_L.txt Hist_beach_R.txt
rel 
)"},
      {"other drive", 0, "p_", "C:\\a\\x-left.avi", "D:\\b\\other.avi",
       R"(L C:\a\p_x_L.avs
R D:\b\p_x_R.avs
LR C:\a\p_x_LR.avs
OU C:\a\p_x_OU.avs
main C:\a\p_x_L.avs
DI DI_x-left.avs DI_other.avs C:\a\DI_x-left.avs D:\b\DI_other.avs
clip DI_x-left.avi DI_other.avi
hist Hist_x-left.txt Hist_other.txt
rel D:\b\
)"},
      {"tag in a folder name", 1, "", "C:\\shots_l.2010\\a_l.avi", "C:\\shots_l.2010\\r\\a.avi",
       R"(L C:\shots_l.2010\a_L.avs
R C:\shots_l.2010\r\a_R.avs
LR C:\shots_l.2010\a_LR.avs
OU C:\shots_l.2010\a_OU.avs
main C:\shots_l.2010\a_LR.avs
DI DI_a_l.avs DI_a.avs C:\shots_l.2010\DI_a_l.avs C:\shots_l.2010\r\DI_a.avs
clip DI_a_l.avi DI_a.avi
hist Hist_a_l.txt Hist_a.txt
rel r\
)"},
      {"one-file input keeps the intermediates apart", 2, "", "C:\\v\\sbs.avi", "C:\\v\\sbs.avi",
       R"(L C:\v\sbs_L.avs
R C:\v\sbs_R.avs
LR C:\v\sbs_LR.avs
OU C:\v\sbs_OU.avs
main C:\v\sbs_OU.avs
DI DI_sbs.avs DI_sbs_R.avs C:\v\DI_sbs.avs C:\v\DI_sbs_R.avs
clip DI_sbs.avi DI_sbs_R.avi
hist Hist_sbs.txt Hist_sbs.txt
rel 
)"},
      {"sibling folders, names differing in case only", 0, "", "C:\\v\\a\\x.avi", "C:\\V\\B\\X.AVI",
       R"(L C:\v\a\x_L.avs
R C:\V\B\x_R.avs
LR C:\v\a\x_LR.avs
OU C:\v\a\x_OU.avs
main C:\v\a\x_L.avs
DI DI_x.avs DI_X.avs C:\v\a\DI_x.avs C:\V\B\DI_X.avs
clip DI_x.avi DI_X.avi
hist Hist_x.txt Hist_X.txt
rel ..\B\
)"},
  };
  for (const auto& c : cases) {
    ConversionOptions options;
    options.RadioGroup_Output_Format = c.output;
    options.FilePrefix = c.prefix;
    ClipPair pair;
    pair.LeftFile = c.left;
    pair.RightFile = c.right;
    nameClipPair(options, pair);
    EXPECT_EQ(describeNames(pair), c.expected) << c.name;
  }
}

// The four source lines of one pair: ScriptL, ScriptR, ScriptDeintL, ScriptDeintR.
std::string sourceLines(const ConversionOptions& options, const char* left, const char* right) {
  ClipPair pair;
  pair.LeftFile = left;
  pair.RightFile = right;
  nameClipPair(options, pair);
  RunBuffers run;
  appendSourceLines(options, pair, run);
  std::string text;
  for (const auto* buffer :
       {&pair.ScriptL, &pair.ScriptR, &pair.ScriptDeintL, &pair.ScriptDeintR}) {
    EXPECT_EQ(buffer->size(), 1u);
    text += buffer->lines().empty() ? "" : (*buffer)[0] + "\n";
  }
  return text;
}

// Every relative name resolves from the folder of the file the view's lines are written to:
// ScriptPathL's and ScriptPathR's folders for separate output (swapped by Reverse L-R), the
// left file's folder for the stacked and the mono scripts.
TEST(SourceLines, NameTheInputsFromTheFolderTheirScriptLiesIn) {
  const struct {
    const char* name;
    int output;
    bool reverse;
    const char* left;
    const char* right;
    const char* expected;
  } cases[] = {
      {"same folder, separate", 0, false, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi",
       "AVISource(\"a_L.avi\")\nAVISource(\"a_R.avi\")\n"},
      {"same folder, separate reversed", 0, true, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi",
       "AVISource(\"a_L.avi\")\nAVISource(\"a_R.avi\")\n"},
      {"same folder, mono reversed", 3, true, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi",
       "AVISource(\"a_L.avi\")\nAVISource(\"a_R.avi\")\n"},
      {"sub-folder, separate", 0, false, "C:\\v\\a_L.avi", "C:\\v\\r\\a_R.avi",
       "AVISource(\"a_L.avi\")\nAVISource(\"a_R.avi\")\n"},
      {"sub-folder, separate reversed", 0, true, "C:\\v\\a_L.avi", "C:\\v\\r\\a_R.avi",
       "AVISource(\"..\\a_L.avi\")\nAVISource(\"r\\a_R.avi\")\n"},
      {"sub-folder, side-by-side", 1, false, "C:\\v\\a_L.avi", "C:\\v\\r\\a_R.avi",
       "AVISource(\"a_L.avi\")\nAVISource(\"r\\a_R.avi\")\n"},
      {"sub-folder, over-under reversed", 2, true, "C:\\v\\a_L.avi", "C:\\v\\r\\a_R.avi",
       "AVISource(\"a_L.avi\")\nAVISource(\"r\\a_R.avi\")\n"},
      {"sub-folder, mono", 3, false, "C:\\v\\a_L.avi", "C:\\v\\r\\a_R.avi",
       "AVISource(\"a_L.avi\")\nAVISource(\"r\\a_R.avi\")\n"},
      {"sub-folder, mono reversed", 3, true, "C:\\v\\a_L.avi", "C:\\v\\r\\a_R.avi",
       "AVISource(\"a_L.avi\")\nAVISource(\"r\\a_R.avi\")\n"},
      {"right in the parent, separate reversed", 0, true, "C:\\v\\l\\a_L.avi", "C:\\v\\a_R.avi",
       "AVISource(\"l\\a_L.avi\")\nAVISource(\"..\\a_R.avi\")\n"},
      {"right in the parent, side-by-side", 1, false, "C:\\v\\l\\a_L.avi", "C:\\v\\a_R.avi",
       "AVISource(\"a_L.avi\")\nAVISource(\"..\\a_R.avi\")\n"},
      {"sibling folders, separate", 0, false, "C:\\v\\a\\x.avi", "C:\\v\\b\\y.avi",
       "AVISource(\"x.avi\")\nAVISource(\"y.avi\")\n"},
      {"sibling folders, separate reversed", 0, true, "C:\\v\\a\\x.avi", "C:\\v\\b\\y.avi",
       "AVISource(\"..\\a\\x.avi\")\nAVISource(\"..\\b\\y.avi\")\n"},
      {"sibling folders, over-under", 2, false, "C:\\v\\a\\x.avi", "C:\\v\\b\\y.avi",
       "AVISource(\"x.avi\")\nAVISource(\"..\\b\\y.avi\")\n"},
      {"sibling folders, mono reversed", 3, true, "C:\\v\\a\\x.avi", "C:\\v\\b\\y.avi",
       "AVISource(\"x.avi\")\nAVISource(\"..\\b\\y.avi\")\n"},
      {"other drive, separate", 0, false, "C:\\v\\a_L.avi", "D:\\w\\a_R.avi",
       "AVISource(\"a_L.avi\")\nAVISource(\"a_R.avi\")\n"},
      {"other drive, separate reversed", 0, true, "C:\\v\\a_L.avi", "D:\\w\\a_R.avi",
       "AVISource(\"C:\\v\\a_L.avi\")\nAVISource(\"D:\\w\\a_R.avi\")\n"},
      {"other drive, side-by-side", 1, false, "C:\\v\\a_L.avi", "D:\\w\\a_R.avi",
       "AVISource(\"a_L.avi\")\nAVISource(\"D:\\w\\a_R.avi\")\n"},
      {"other drive, over-under reversed", 2, true, "C:\\v\\a_L.avi", "D:\\w\\a_R.avi",
       "AVISource(\"a_L.avi\")\nAVISource(\"D:\\w\\a_R.avi\")\n"},
      {"other drive, mono reversed", 3, true, "C:\\v\\a_L.avi", "D:\\w\\a_R.avi",
       "AVISource(\"a_L.avi\")\nAVISource(\"D:\\w\\a_R.avi\")\n"},
      {"one network share in another case, side-by-side", 1, false, "\\\\SRV\\Share\\v\\a_L.avi",
       "\\\\srv\\share\\v\\r\\a_R.avi", "AVISource(\"a_L.avi\")\nAVISource(\"r\\a_R.avi\")\n"},
      {"another share, separate reversed", 0, true, "\\\\srv\\a\\v\\a_L.avi",
       "\\\\srv\\b\\v\\a_R.avi",
       "AVISource(\"\\\\srv\\a\\v\\a_L.avi\")\nAVISource(\"\\\\srv\\b\\v\\a_R.avi\")\n"},
      {"drive letter and share, over-under", 2, false, "C:\\v\\a_L.avi", "\\\\srv\\b\\a_R.avi",
       "AVISource(\"a_L.avi\")\nAVISource(\"\\\\srv\\b\\a_R.avi\")\n"},
  };
  for (const auto& c : cases) {
    ConversionOptions options;
    options.RadioGroup_Output_Format = c.output;
    options.CheckBox_Reverse_LR = c.reverse;
    // The intermediate scripts lie beside their inputs and always name them bare.
    const std::string deint = std::string("AVISource(\"") + winpath::Name(c.left) +
                              "\")\nAVISource(\"" + winpath::Name(c.right) + "\")\n";
    EXPECT_EQ(sourceLines(options, c.left, c.right), c.expected + deint) << c.name;
  }
}

TEST(SourceLines, FollowTheImportOptionAndDeinterlacing) {
  const struct {
    const char* name;
    int import;
    bool deinterlace;
    int output;
    bool reverse;
    const char* left;
    const char* right;
    const char* expected;
  } cases[] = {
      {"DirectShow over-under, right in a sub-folder", 1, false, 2, false, "C:\\v\\a.mp4",
       "C:\\v\\r\\b.mp4",
       "DirectShowSource(\"a.mp4\")\nDirectShowSource(\"r\\b.mp4\")\n"
       "DirectShowSource(\"a.mp4\")\nDirectShowSource(\"b.mp4\")\n"},
      {"deinterlaced DirectShow", 1, true, 3, false, "C:\\v\\beach.mts", "C:\\v\\beach.mts",
       "AVISource(\"DI_beach.avi\")\nAVISource(\"DI_beach_R.avi\")\n"
       "DirectShowSource(\"beach.mts\")\nDirectShowSource(\"beach.mts\")\n"},
      {"deinterlaced, separate reversed", 0, true, 0, true, "C:\\v\\a_L.avi", "C:\\v\\r\\a_R.avi",
       "AVISource(\"..\\DI_a_L.avi\")\nAVISource(\"r\\DI_a_R.avi\")\n"
       "AVISource(\"a_L.avi\")\nAVISource(\"a_R.avi\")\n"},
      {"deinterlaced, side-by-side on another drive", 0, true, 1, false, "C:\\v\\a_L.avi",
       "D:\\w\\a_R.avi",
       "AVISource(\"DI_a_L.avi\")\nAVISource(\"D:\\w\\DI_a_R.avi\")\n"
       "AVISource(\"a_L.avi\")\nAVISource(\"a_R.avi\")\n"},
  };
  for (const auto& c : cases) {
    ConversionOptions options;
    options.RadioGroup_Import_Options = c.import;
    options.CheckBox_Output_DI = c.deinterlace;
    options.RadioGroup_Output_Format = c.output;
    options.CheckBox_Reverse_LR = c.reverse;
    EXPECT_EQ(sourceLines(options, c.left, c.right), c.expected) << c.name;
  }
}

} // namespace
} // namespace qm
