#include "batch/nextconvert.h"
#include "support/testsupport.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qm {
namespace {

// What the line under the window's pages says before each "Convert files".
TEST(NextConvert, SaysWhatTheNextConvertWrites) {
  const std::vector<std::string> twoLeft{"C:\\v\\a_L.avi", "C:\\v\\b_L.avi"};
  const std::vector<std::string> twoRight{"C:\\v\\a_R.avi", "C:\\v\\b_R.avi"};
  const struct {
    const char* name;
    std::function<void(ConversionOptions&)> change;
    std::vector<std::string> left;
    std::vector<std::string> right;
    const char* line;
  } cases[] = {
      {"defaults, nothing chosen",
       [](ConversionOptions&) {},
       {},
       {},
       "Each pair -> separate scripts (name_L.avs, name_R.avs); no batch file; nothing started"},
      {"side-by-side with the batch file, nothing chosen",
       [](ConversionOptions& o) {
         o.RadioGroup_Output_Format = 1;
         o.CheckBox_ffmpeg_make = true;
       },
       {},
       {},
       "Each pair -> side-by-side scripts (name_LR.avs); batch file; nothing started"},
      {"two pairs side-by-side",
       [](ConversionOptions& o) {
         o.RadioGroup_Output_Format = 1;
         o.CheckBox_ffmpeg_make = true;
       },
       twoLeft, twoRight,
       "2 pairs -> side-by-side scripts a_LR.avs, b_LR.avs; batch file b_LR.bat; nothing "
       "started"},
      {"separate files, started",
       [](ConversionOptions& o) {
         o.CheckBox_ffmpeg_make = true;
         o.CheckBox_Execute_ffmpeg = true;
       },
       twoLeft, twoRight,
       "2 pairs -> separate scripts a_L.avs, a_R.avs, b_L.avs and 1 more; batch file b_L.bat; "
       "ffmpeg started"},
      {"over-under from side-by-side input with job lists and the queue",
       [](ConversionOptions& o) {
         o.RadioGroup_Input_Format = 1;
         o.RadioGroup_Output_Format = 2;
         o.CheckBox_VD_MakeJobs = true;
         o.CheckBox_Execute_VD = true;
         o.CheckBox_Encode_Queue = true;
       },
       {"C:\\v\\sbs.avi"},
       {},
       "1 pair -> over-under scripts sbs_OU.avs; no batch file; VirtualDub job lists; the queue "
       "encodes them"},
      {"unequal counts are not pairs yet",
       [](ConversionOptions& o) { o.RadioGroup_Output_Format = 3; },
       twoLeft,
       {"C:\\v\\a_R.avi"},
       "Each pair -> mono scripts (name.avs); no batch file; nothing started"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionOptions options;
    c.change(options);
    EXPECT_EQ(nextConvertSummary(options, c.left, c.right), c.line);
  }
}

// The tools a run hands its files to, marked when they are not where the options say.
TEST(NextConvert, NamesTheChosenToolsAndMarksTheMissing) {
  test::TempDrives temp;
  temp.put("C:\\ff\\ffmpeg.exe", "MZ");
  temp.put("C:\\vd\\VirtualDub.exe", "MZ");
  const struct {
    const char* ffmpeg;
    const char* vcf;
    const char* line;
  } cases[] = {
      {"", "",
       "ffmpeg: ffmpeg.exe (from the PATH)   VirtualDub: none (chosen with its .vcf files)"},
      {"C:\\ff\\ffmpeg.exe", "C:\\vd\\deint.vcf",
       "ffmpeg: C:\\ff\\ffmpeg.exe   VirtualDub: C:\\vd\\VirtualDub.exe"},
      {"C:\\gone\\ffmpeg.exe", "C:\\gone\\deint.vcf",
       "ffmpeg: C:\\gone\\ffmpeg.exe \u26A0 (missing)   VirtualDub: C:\\gone\\VirtualDub.exe "
       "\u26A0 (missing)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ConversionOptions options;
    options.Label_ffmpeg = c.ffmpeg;
    options.Edit_vcf_deint = c.vcf;
    EXPECT_EQ(chosenToolsLine(options, temp.files()), c.line);
  }
}

} // namespace
} // namespace qm
