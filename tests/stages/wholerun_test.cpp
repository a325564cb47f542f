/*
 * Whole "Convert files" runs on fresh temporary drives. Each RunCase sets options and queues
 * file-dialog answers on a RunHarness, then compares chosen written files with expected text.
 * StoppedRuns checks that bad input ends the run with a UserError and leaves only the seeded
 * files. A scanner built from faultsOf, resolve, firstPicture and isVariable then reads every .avs
 * a run wrote, checking that it reads no known variable before setting it and names only files
 * that exist or that the run or a later step makes. A last test checks the scanner itself.
 */
#include "batch/conversionbatch.h"
#include "platform/error.h"
#include "platform/winpath.h"
#include "support/runharness.h"
#include "support/testsupport.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace qm::test {
namespace {

using Answer = std::optional<std::vector<std::string>>;
using Files = std::vector<std::string>;

// A path and its full expected text; WriteTheScriptsWhole compares the file with it after crlf
// turns the LF ends into CRLF.
struct Expected {
  std::string path;
  std::string content; // LF line ends
};

// One "Convert files" run on fresh drives: the dialogs return `answers` (each file exists, empty)
// and the run writes at least the files of `expected`, with exactly that text.
struct RunCase {
  const char* name;
  std::function<void(ConversionOptions&)> set;
  // One entry per file dialog, in the order the run asks. With two lists the nth left file is
  // paired with the nth right one, as a_L with a_R and b_L with b_R in the first case.
  std::vector<Answer> answers;
  std::vector<Expected> expected;

  friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
};

// Names count pictures in folder as img001.png, img002.png and so on; the fixed "img00" prefix
// gives three digits only for counts up to 9.
Files pictures(const std::string& folder, int count) {
  Files files;
  for (int i = 1; i <= count; ++i) {
    files.push_back(folder + "img00" + std::to_string(i) + ".png");
  }
  return files;
}

const RunCase kRuns[] = {
    // Two pairs, separate in, side-by-side out, final size 1920 by 1080 with blur "0".
    {"RoadOfOneRequest",
     [](ConversionOptions& o) {
       // Blur stays at its default and no Blur line appears; the default final size of 1920x1080
       // doubles in width to 3840 in each LR script, and only the two scripts are checked even
       // though the ffmpeg boxes are on.
       o.RadioGroup_Output_Format = 1;
       o.CheckBox_change_final_HV = true;
       o.CheckBox_ffmpeg_make = o.CheckBox_Execute_ffmpeg = true;
     },
     {Files{"C:\\v\\a_L.avi", "C:\\v\\b_L.avi"}, Files{"C:\\v\\a_R.avi", "C:\\v\\b_R.avi"}},
     {{"C:\\v\\a_LR.avs", R"(AVISource("a_L.avi")
a=last
AVISource("a_R.avi")
b=last
StackHorizontal(a,b)
Lanczos4Resize(3840,1080)
)"},
      {"C:\\v\\b_LR.avs", R"(AVISource("b_L.avi")
a=last
AVISource("b_R.avi")
b=last
StackHorizontal(a,b)
Lanczos4Resize(3840,1080)
)"}}},
    // "Use R audio": the left lines come first, so they open the right view for its sound.
    {"StackingAfterBlending",
     [](ConversionOptions& o) {
       // Offset 1 drops the left clip's last frame, since Trim(0,f-2) ends at frame f-2, and the
       // right clip's first frame; blend item 1 merges four frames in two rounds of Overlay, c01
       // to c04 into c11 and c12, then into one.
       o.RadioGroup_Output_Format = 2;
       o.RadioGroup_Blend_TL = 1;
       o.ComboBox_Blend = 1;
       o.CheckBox_Blend_RightSound = true;
       o.Edit_Offset = "1";
     },
     {Files{"C:\\v\\a_L.avi"}, Files{"C:\\v\\r\\a_R.avi"}},
     {{"C:\\v\\a_OU.avs", R"(AVISource("a_L.avi")
f = Framecount()
Trim(0,f-2)
v_view=last
AVISource("r\a_R.avi")
Trim(1,0)
ar=Trim(last, 1, 0)
v_view
c01=Trim(last, 0, 0)
c02=Trim(last, 1, 0)
c03=Trim(last, 2, 0)
c04=Trim(last, 3, 0)
al=c02
c11=Overlay(c01, c02, mode="blend", opacity=0.5)
c12=Overlay(c03, c04, mode="blend", opacity=0.5)
Overlay(c11, c12, mode="blend", opacity=0.5)
AudioDub (last,ar)
a=last
AVISource("r\a_R.avi")
Trim(1,0)
c01=Trim(last, 0, 0)
c02=Trim(last, 1, 0)
c03=Trim(last, 2, 0)
c04=Trim(last, 3, 0)
ar=c02
c11=Overlay(c01, c02, mode="blend", opacity=0.5)
c12=Overlay(c03, c04, mode="blend", opacity=0.5)
Overlay(c11, c12, mode="blend", opacity=0.5)
AudioDub (last,ar)
b=last
StackVertical(a,b)
)"}}},
    {"RateTailAfterGeometry",
     [](ConversionOptions& o) {
       // A single side-by-side file, reversed: each half opens beach.avi and is resized and
       // cropped, the stack puts b first, and the repeat and pitch lines come last.
       // SelectEvery(2,0,0,0,1,1) emits 5 frames for every 2 input frames, and AssumeFPS with
       // audio sync followed by ResampleAudio(AR) brings the sound back to the rate saved in AR.
       o.RadioGroup_Input_Format = o.RadioGroup_Output_Format = 1;
       o.CheckBox_Input_HW = true;
       o.CheckBox_Reverse_LR = true;
       o.CheckBox_change_final_HV = true;
       o.Edit_Blur = "1";
       o.RadioGroup_Repeat = 2;
       o.RadioGroup_Pitch = 1;
     },
     {Files{"C:\\v\\beach.avi"}},
     {{"C:\\v\\beach_LR.avs", R"(AVISource("beach.avi")
ClipWidth = Width()
ClipHeight = Height()
K_Width = 4
K_Height = 2
Lanczos4Resize(ClipWidth*K_Width/2,ClipHeight*K_Height/2)
ClipWidth = Width()
Crop (0,0,-ClipWidth/2,-0)
a=last
AVISource("beach.avi")
ClipWidth = Width()
ClipHeight = Height()
K_Width = 4
K_Height = 2
Lanczos4Resize(ClipWidth*K_Width/2,ClipHeight*K_Height/2)
ClipWidth = Width()
Crop (ClipWidth/2,0,-0,-0)
b=last
StackHorizontal(b,a)
Blur(1)
Lanczos4Resize(3840,1080)
AR= Audiorate(last)
Frn=FrameRateNumerator()
Frd=FrameRateDenominator()
SelectEvery(2,0,0,0,1,1)
AssumeFPS(Frn, FRd, true)
ResampleAudio(AR)
)"}}},
    // Separate output: the right script lies in the right file's folder.
    {"ColourMatchRightInAnotherFolder",
     [](ConversionOptions& o) {
       o.RadioGroup_Colour_Match = 1;
       o.CheckBox_ffmpeg_make = true;
     },
     {Files{"C:\\v\\a_L.avi"}, Files{"C:\\v\\r\\a_R.avi"}},
     {{"C:\\v\\a_L.avs", R"(AVISource("a_L.avi")
)"},
      {"C:\\v\\r\\a_R.avs", R"(AVISource("a_R.avi")
colourlike("Hist_a_R.txt", "..\Hist_a_L.txt")
)"},
      {"C:\\v\\Hist_a_L.avs", R"(AVISource("C:\v\a_L.avi")
WriteHistogram("C:\v\Hist_a_L.txt",100)
AVISource("C:\v\r\a_R.avi")
WriteHistogram("C:\v\r\Hist_a_R.txt",100)
)"}}},
    // The histogram script lies with the last pair and names every file in full.
    {"ColourMatchOtherDriveTwoFolders",
     [](ConversionOptions& o) {
       // Match 2 puts colourlike in the left part instead; offset -1 drops the left clip's first
       // frame and the right clip's last, and import option 1 opens the files with
       // DirectShowSource.
       o.RadioGroup_Colour_Match = 2;
       o.RadioGroup_Output_Format = 1;
       o.RadioGroup_Import_Options = 1;
       o.Edit_Offset = "-1";
     },
     {Files{"C:\\v\\a_L.mts", "C:\\w\\b_L.mts"}, Files{"C:\\v\\r\\a_R.mts", "D:\\r\\b_R.mts"}},
     {{"C:\\v\\a_LR.avs", R"(DirectShowSource("a_L.mts")
Trim(1,0)
colourlike("Hist_a_L.txt", "r\Hist_a_R.txt")
a=last
DirectShowSource("r\a_R.mts")
g = Framecount()
Trim(0,g-2)
b=last
StackHorizontal(a,b)
)"},
      {"C:\\w\\b_LR.avs", R"(DirectShowSource("b_L.mts")
Trim(1,0)
colourlike("Hist_b_L.txt", "D:\r\Hist_b_R.txt")
a=last
DirectShowSource("D:\r\b_R.mts")
g = Framecount()
Trim(0,g-2)
b=last
StackHorizontal(a,b)
)"},
      {"C:\\w\\Hist_b_L.avs", R"(DirectShowSource("C:\v\a_L.mts")
Trim(1,0)
WriteHistogram("C:\v\Hist_a_L.txt",100)
DirectShowSource("C:\v\r\a_R.mts")
WriteHistogram("C:\v\r\Hist_a_R.txt",100)
DirectShowSource("C:\w\b_L.mts")
Trim(1,0)
WriteHistogram("C:\w\Hist_b_L.txt",100)
DirectShowSource("D:\r\b_R.mts")
WriteHistogram("D:\r\Hist_b_R.txt",100)
)"}}},
    // One side-by-side file: each half gets its own histogram, cut as its view is cut, and the
    // match names the two.
    {"ColourMatchSideBySideFile",
     [](ConversionOptions& o) {
       // With make on, the batch file named after clip_L first runs the histogram script into a
       // null output, then encodes each view with the preset text and the video extension.
       o.RadioGroup_Input_Format = 1;
       o.RadioGroup_Colour_Match = 1;
       o.CheckBox_ffmpeg_make = true;
       o.Edit_coding_presets = "-c:v utvideo";
       o.Edit_Video_Extension = ".avi";
     },
     {Files{"C:\\v\\clip.avi"}},
     {{"C:\\v\\clip_L.avs", R"(AVISource("clip.avi")
ClipWidth = Width()
Crop (0,0,-ClipWidth/2,-0)
)"},
      {"C:\\v\\clip_R.avs", R"(AVISource("clip.avi")
colourlike("Hist_clip_R.txt", "Hist_clip_L.txt")
ClipWidth = Width()
Crop (ClipWidth/2,0,-0,-0)
)"},
      {"C:\\v\\Hist_clip_L.avs", R"(AVISource("C:\v\clip.avi")
ClipWidth = Width()
Crop (0,0,-ClipWidth/2,-0)
WriteHistogram("C:\v\Hist_clip_L.txt",100)
AVISource("C:\v\clip.avi")
ClipWidth = Width()
Crop (ClipWidth/2,0,-0,-0)
WriteHistogram("C:\v\Hist_clip_R.txt",100)
)"},
      {"C:\\v\\clip_L.bat", R"(@echo off
REM Exact versions avisynth 2.5.8 and ffmpeg version 2.5.2 32-bit are required!
REM First create histogram txt files
"ffmpeg.exe" -i "Hist_clip_L.avs" -f null /dev/null
REM 
REM Then create video files
"ffmpeg.exe" -i "clip_L.avs" -c:v utvideo "clip_L.avi"
"ffmpeg.exe" -i "clip_R.avs" -c:v utvideo "clip_R.avi"
)"}}},
    // Over-under, deinterlaced: the view opens its intermediate, and the histograms are taken
    // from the input's two halves, the left one time-shifted as its view.
    {"ColourMatchOverUnderFileDeinterlaced",
     [](ConversionOptions& o) {
       // Offset 2 gives Trim(0,f-3) on the left, dropping two end frames, and Trim(2,0) on the
       // right; the LR script first stacks the DI_ clips, then its source part opens them again
       // with the trims and the match.
       o.RadioGroup_Input_Format = 2;
       o.RadioGroup_Output_Format = 1;
       o.RadioGroup_Colour_Match = 2;
       o.CheckBox_Output_DI = true;
       o.Edit_Offset = "2";
     },
     {Files{"C:\\v\\clip.avi"}},
     {{"C:\\v\\clip_LR.avs", R"(a=AVISource("DI_clip.avi")
b=AVISource("DI_clip_R.avi")
StackHorizontal(a,b)
AVISource("DI_clip.avi")
f = Framecount()
Trim(0,f-3)
colourlike("Hist_clip_L.txt", "Hist_clip_R.txt")
a=last
AVISource("DI_clip_R.avi")
Trim(2,0)
b=last
StackHorizontal(a,b)
)"},
      {"C:\\v\\Hist_clip_L.avs", R"(AVISource("C:\v\clip.avi")
f = Framecount()
Trim(0,f-3)
ClipHeight = Height()
CropBottom (Height/2)
WriteHistogram("C:\v\Hist_clip_L.txt",100)
AVISource("C:\v\clip.avi")
ClipHeight = Height()
Crop (0,Height/2,-0,-0)
WriteHistogram("C:\v\Hist_clip_R.txt",100)
)"}}},
    // Over-under input split into fields and halved in height: the resize rounds the height to a
    // multiple of 4, so that both halves keep an even number of lines (1080 lines: 268, halves of
    // 134, where halving 540 gives 270 and halves of 135).
    {"HalvedBeforeOverUnderSplit",
     [](ConversionOptions& o) {
       // SeparateFields comes before the resize, so the /8*4 rounding applies to the field height,
       // and the split crops follow the resize.
       o.RadioGroup_Input_Format = 2;
       o.CheckBox_Output_SF = true;
       o.CheckBox_Output_HH = true;
       o.CheckBox_Output_HW = true;
     },
     {Files{"C:\\v\\ou.avi"}},
     {{"C:\\v\\ou_L.avs", R"(AVISource("ou.avi")
AssumeTFF()
SeparateFields()
ClipWidth = Width()
ClipHeight = Height()
K_Width = 1
K_Height = 1
Lanczos4Resize(ClipWidth*K_Width/2,ClipHeight*K_Height/8*4)
ClipHeight = Height()
CropBottom (Height/2)
)"},
      {"C:\\v\\ou_R.avs", R"(AVISource("ou.avi")
AssumeTFF()
SeparateFields()
ClipWidth = Width()
ClipHeight = Height()
K_Width = 1
K_Height = 1
Lanczos4Resize(ClipWidth*K_Width/2,ClipHeight*K_Height/8*4)
ClipHeight = Height()
Crop (0,Height/2,-0,-0)
)"}}},
    // The same for the width of a side-by-side input, here in the intermediates.
    {"HalvedBeforeSideBySideSplitDeinterlaced",
     [](ConversionOptions& o) {
       // Input half height gives K_Height = 4, doubling the height through ClipHeight*4/2, and the
       // halved width takes the same /8*4 rounding as the height in the case above.
       o.RadioGroup_Input_Format = 1;
       o.RadioGroup_Output_Format = 1;
       o.CheckBox_Output_HW = true;
       o.CheckBox_Input_HH = true;
       o.CheckBox_Output_DI = true;
     },
     {Files{"C:\\v\\sbs.avi"}},
     {{"C:\\v\\DI_sbs.avs", R"(AVISource("sbs.avi")
ClipWidth = Width()
ClipHeight = Height()
K_Width = 1
K_Height = 4
Lanczos4Resize(ClipWidth*K_Width/8*4,ClipHeight*K_Height/2)
ClipWidth = Width()
Crop (0,0,-ClipWidth/2,-0)
)"},
      {"C:\\v\\DI_sbs_R.avs", R"(AVISource("sbs.avi")
ClipWidth = Width()
ClipHeight = Height()
K_Width = 1
K_Height = 4
Lanczos4Resize(ClipWidth*K_Width/8*4,ClipHeight*K_Height/2)
ClipWidth = Width()
Crop (ClipWidth/2,0,-0,-0)
)"}}},
    // The intermediates carry the fields and the split; the views open them as they are. The
    // right view, written alone, opens the left intermediate for its sound.
    {"DeinterlaceWithFields",
     [](ConversionOptions& o) {
       // Input fields with deinterlacing put AssumeFieldBased, Weave and SwapFields ahead of the
       // split in each intermediate; the time-lapse blend pairs frames with selectevery, and only
       // the left view ends with FlipHorizontal.
       o.RadioGroup_Input_Format = 2;
       o.CheckBox_Output_DI = true;
       o.CheckBox_Input_SF = true;
       o.CheckBox_HML = true;
       o.RadioGroup_Blend_TL = 2;
     },
     {Files{"C:\\v\\clip.avi"}},
     {{"C:\\v\\DI_clip.avs", R"(AVISource("clip.avi")
AssumeFieldBased()
Weave()
SwapFields()
ClipHeight = Height()
CropBottom (Height/2)
)"},
      {"C:\\v\\DI_clip_R.avs", R"(AVISource("clip.avi")
AssumeFieldBased()
Weave()
SwapFields()
ClipHeight = Height()
Crop (0,Height/2,-0,-0)
)"},
      {"C:\\v\\clip_L.avs", R"(AVISource("DI_clip.avi")
fr = FrameRate()
c1=selectevery(last, 2, 0)
c2=selectevery(last, 2, 1)
Overlay(c1, c2, mode="blend", opacity=0.5)
fn = FrameCount()
AssumeFPS(fr)
al=last
AudioDubEx (last,al)
Trim(1, fn)
FlipHorizontal()
)"},
      {"C:\\v\\clip_R.avs", R"(AVISource("DI_clip_R.avi")
v_view=last
AVISource("DI_clip.avi")
al=last
v_view
fr = FrameRate()
c1=selectevery(last, 2, 0)
c2=selectevery(last, 2, 1)
Overlay(c1, c2, mode="blend", opacity=0.5)
fn = FrameCount()
AssumeFPS(fr)
ar=last
AudioDubEx (last,al)
Trim(1, fn)
)"}}},
    // Pictures have no sound: no audio cut, no sound lines of the blend, no pitch lines.
    {"Pictures",
     [](ConversionOptions& o) {
       o.RadioGroup_Import_Options = 2;
       o.RadioGroup_Output_Format = 1;
       o.Edit_Audio_Frames_Cut = "5";
       o.RadioGroup_Blend_TL = 1;
       o.CheckBox_Blend_RightSound = true;
       o.RadioGroup_FrameRates = 5;
       o.RadioGroup_Pitch = 1;
       o.RadioGroup_Colour_Match = 1;
     },
     {pictures("C:\\p\\l\\", 3), pictures("C:\\p\\r\\", 3)},
     {{"C:\\p\\l\\img001_LR.avs", R"(ImageSource("C:\p\l\img%03d.png", 1 , 3 , 25)
c01=Trim(last, 0, 0)
c02=Trim(last, 1, 0)
Overlay(c01, c02, mode="blend", opacity=0.5)
a=last
ImageSource("C:\p\r\img%03d.png", 1 , 3 , 25)
colourlike("..\r\Hist_img001.txt", "Hist_img001.txt")
c01=Trim(last, 0, 0)
c02=Trim(last, 1, 0)
Overlay(c01, c02, mode="blend", opacity=0.5)
b=last
StackHorizontal(a,b)
AssumeFPS(25000, 1000, true)
)"},
      {"C:\\p\\l\\Hist_img001.avs", R"(ImageSource("C:\p\l\img%03d.png", 1 , 3 , 25)
WriteHistogram("C:\p\l\Hist_img001.txt",100)
ImageSource("C:\p\r\img%03d.png", 1 , 3 , 25)
WriteHistogram("C:\p\r\Hist_img001.txt",100)
)"}}},
    // Reverse L-R with separate output: each view is written alone in the other's folder.
    {"SeparateReversedViewsStandAlone",
     [](ConversionOptions& o) {
       // Offset -2 trims two frames from the start of the left input and from the end of the
       // right, and the audio cut adds an a_tmp trim and AudioDub after each source; the left view
       // shows the right input and opens a_L.avi for its sound.
       o.CheckBox_Reverse_LR = true;
       o.RadioGroup_Blend_TL = 1;
       o.RadioGroup_Colour_Match = 2;
       o.Edit_Offset = "-2";
       o.Edit_Audio_Frames_Cut = "3";
     },
     {Files{"C:\\v\\a_L.avi"}, Files{"C:\\v\\r\\a_R.avi"}},
     {{"C:\\v\\a_L.avs", R"(AVISource("r\a_R.avi")
g = Framecount()
Trim(0,g-3)
v_tmp=last
a_tmp=trim(0,FrameCount()-3)
AudioDub(v_tmp, a_tmp)
v_view=last
AVISource("a_L.avi")
Trim(2,0)
v_tmp=last
a_tmp=trim(0,FrameCount()-3)
AudioDub(v_tmp, a_tmp)
al=Trim(last, 0, 0)
v_view
c01=Trim(last, 0, 0)
c02=Trim(last, 1, 0)
ar=c01
Overlay(c01, c02, mode="blend", opacity=0.5)
AudioDub (last,al)
)"},
      {"C:\\v\\r\\a_R.avs", R"(AVISource("..\a_L.avi")
Trim(2,0)
colourlike("..\Hist_a_L.txt", "Hist_a_R.txt")
v_tmp=last
a_tmp=trim(0,FrameCount()-3)
AudioDub(v_tmp, a_tmp)
c01=Trim(last, 0, 0)
c02=Trim(last, 1, 0)
al=c01
Overlay(c01, c02, mode="blend", opacity=0.5)
AudioDub (last,al)
)"}}},
    {"MonoTimeLapseRightSound",
     [](ConversionOptions& o) {
       // Format 3 writes the single script m.avs; the 180 shutter adds SelectEven after the blend,
       // and frame rate item 9 takes the user numerator and denominator for the final
       // AssumeFPS(48000, 1001, true).
       o.RadioGroup_Input_Format = o.RadioGroup_Output_Format = 3;
       o.RadioGroup_Blend_TL = 2;
       o.ComboBox_Blend = 1;
       o.CheckBox_180 = true;
       o.CheckBox_Blend_RightSound = true;
       o.RadioGroup_FrameRates = 9;
       o.UserFrNum = 48000;
       o.UserFrDen = 1001;
     },
     {Files{"C:\\v\\m.avi"}},
     {{"C:\\v\\m.avs", R"(AVISource("m.avi")
v_view=last
AVISource("m.avi")
ar=last
v_view
fr = FrameRate()
c1=selectevery(last, 2, 0)
c2=selectevery(last, 2, 1)
Overlay(c1, c2, mode="blend", opacity=0.5)
SelectEven
fn = FrameCount()
AssumeFPS(fr)
al=last
AudioDubEx (last,ar)
Trim(1, fn)
AssumeFPS(48000, 1001, true)
)"}}},
    // "Blended frames" with no item (a layout's BlendNumber past the list): time-lapse merges
    // nothing, and the 180 shutter's SelectEven is the only reduction.
    {"TimeLapseNoBlendItem",
     [](ConversionOptions& o) {
       // In the LR script fr and al are set only in the left part, and the right part reads both
       // as set there; the scanner accepts this because it reads the script from top to bottom.
       o.RadioGroup_Output_Format = 1;
       o.RadioGroup_Blend_TL = 2;
       o.ComboBox_Blend = -1;
     },
     {Files{"C:\\v\\a_L.avi"}, Files{"C:\\v\\a_R.avi"}},
     {{"C:\\v\\a_LR.avs", R"(AVISource("a_L.avi")
fr = FrameRate()
fn = FrameCount()
AssumeFPS(fr)
al=last
AudioDubEx (last,al)
Trim(1, fn)
a=last
AVISource("a_R.avi")
AssumeFPS(fr)
ar=last
AudioDubEx (last,al)
Trim(1, fn)
b=last
StackHorizontal(a,b)
)"}}},
    {"TimeLapseNoBlendItemShutter",
     [](ConversionOptions& o) {
       // SelectEven stays on each side even with no blend item.
       o.RadioGroup_Output_Format = 2;
       o.RadioGroup_Blend_TL = 2;
       o.ComboBox_Blend = -1;
       o.CheckBox_180 = true;
     },
     {Files{"C:\\v\\a_L.avi"}, Files{"C:\\v\\a_R.avi"}},
     {{"C:\\v\\a_OU.avs", R"(AVISource("a_L.avi")
fr = FrameRate()
SelectEven
fn = FrameCount()
AssumeFPS(fr)
al=last
AudioDubEx (last,al)
Trim(1, fn)
a=last
AVISource("a_R.avi")
SelectEven
AssumeFPS(fr)
ar=last
AudioDubEx (last,al)
Trim(1, fn)
b=last
StackVertical(a,b)
)"}}},
    // Blend mode with no item takes "2 frames".
    {"BlendNoBlendItem",
     [](ConversionOptions& o) {
       // Each side gets c01 and c02 and takes its sound from c01 before the Overlay.
       o.RadioGroup_Output_Format = 1;
       o.RadioGroup_Blend_TL = 1;
       o.ComboBox_Blend = -1;
     },
     {Files{"C:\\v\\a_L.avi"}, Files{"C:\\v\\a_R.avi"}},
     {{"C:\\v\\a_LR.avs", R"(AVISource("a_L.avi")
c01=Trim(last, 0, 0)
c02=Trim(last, 1, 0)
al=c01
Overlay(c01, c02, mode="blend", opacity=0.5)
AudioDub (last,al)
a=last
AVISource("a_R.avi")
c01=Trim(last, 0, 0)
c02=Trim(last, 1, 0)
ar=c01
Overlay(c01, c02, mode="blend", opacity=0.5)
AudioDub (last,al)
b=last
StackHorizontal(a,b)
)"}}},
    // The pass scripts copy a view's lines: each stands alone as the view does.
    {"DeshakerPassesOfBlendedViews",
     [](ConversionOptions& o) {
       // The parts carry their own quotes and are joined around the log path: DeshakePart1b, then
       // C:\v\Deshaker_a_R.log, then DeshakePart2. The log lies in the left folder although the
       // pass script lies on D:, and that script names the left input in full.
       o.CheckBox_Deshake = true;
       o.Label_VDub_Plugin = "C:\\vd\\Deshaker.vdf";
       o.DeshakePart1a = "\"18|1|30|";
       o.DeshakePart1b = "\"18|2|30|";
       o.DeshakePart2 = "|0|1\"";
       o.RadioGroup_Blend_TL = 1;
     },
     {Files{"C:\\v\\a_L.avi"}, Files{"D:\\w\\a_R.avi"}},
     {{"D:\\w\\Deshake_2_a_R.avs", R"(AVISource("a_R.avi")
v_view=last
AVISource("C:\v\a_L.avi")
al=Trim(last, 0, 0)
v_view
c01=Trim(last, 0, 0)
c02=Trim(last, 1, 0)
ar=c01
Overlay(c01, c02, mode="blend", opacity=0.5)
AudioDub (last,al)
ConvertToRGB32
LoadVirtualDubPlugin ("C:\vd\Deshaker.vdf", "deshaker", preroll=0)
deshaker("18|2|30|C:\v\Deshaker_a_R.log|0|1")
)"}}},
    // Both eyes alike: the right view's only pass script stabilises it with the left log.
    {"DeshakerBothEyesAlikeOtherDrive",
     [](ConversionOptions& o) {
       // With both eyes alike the left view gets passes 1 and 2, the right only pass 2, and each
       // pass script keeps its view's offset trim.
       o.CheckBox_Deshake = true;
       o.CheckBox_Deshake_Alike = true;
       o.Label_VDub_Plugin = "C:\\vd\\Deshaker.vdf";
       o.DeshakePart1a = "\"18|1|30|";
       o.DeshakePart1b = "\"18|2|30|";
       o.DeshakePart2 = "|0|1\"";
       o.Edit_Offset = "1";
     },
     {Files{"C:\\v\\a_L.avi"}, Files{"D:\\w\\a_R.avi"}},
     {{"C:\\v\\Deshake_1_a_L.avs", R"(AVISource("a_L.avi")
f = Framecount()
Trim(0,f-2)
ConvertToRGB32
LoadVirtualDubPlugin ("C:\vd\Deshaker.vdf", "deshaker", preroll=0)
deshaker("18|1|30|C:\v\Deshaker_a_L.log|0|1")
)"},
      {"C:\\v\\Deshake_2_a_L.avs", R"(AVISource("a_L.avi")
f = Framecount()
Trim(0,f-2)
ConvertToRGB32
LoadVirtualDubPlugin ("C:\vd\Deshaker.vdf", "deshaker", preroll=0)
deshaker("18|2|30|C:\v\Deshaker_a_L.log|0|1")
)"},
      {"D:\\w\\Deshake_2_a_R.avs", R"(AVISource("a_R.avi")
Trim(1,0)
ConvertToRGB32
LoadVirtualDubPlugin ("C:\vd\Deshaker.vdf", "deshaker", preroll=0)
deshaker("18|2|30|C:\v\Deshaker_a_L.log|0|1")
)"}}},
};

// The drives sit behind unique_ptr so they keep one address when the Outcome is moved out of
// runOnFreshDrives; error stays empty for a run that finished.
struct Outcome {
  std::unique_ptr<TempDrives> drives = std::make_unique<TempDrives>();
  RunOutcome result;
  std::string error; // the message of a run that stopped
};

// Answers are queued in table order before the run. A UserError ends the run with its message kept
// and the result left at its default, and any other exception passes to gtest.
Outcome runOnFreshDrives(const RunCase& c) {
  Outcome outcome;
  RunHarness harness(*outcome.drives);
  for (const auto& answer : c.answers) {
    harness.answer(answer);
  }
  // The plugin file the deshaker cases name exists on every set of drives, so StoppedRuns lists it
  // among the files left and the scanner finds it.
  outcome.drives->put("C:\\vd\\Deshaker.vdf");
  ConversionOptions options;
  c.set(options);
  try {
    outcome.result = harness.run(options);
  } catch (const UserError& error) {
    outcome.error = error.what();
  }
  return outcome;
}

class WholeRuns : public testing::TestWithParam<RunCase> {};

// Only the listed files are compared; the other files the run writes are left to
// EveryWrittenScriptStandsAlone.
TEST_P(WholeRuns, WriteTheScriptsWhole) {
  const RunCase& c = GetParam();
  const Outcome outcome = runOnFreshDrives(c);
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.result.end, RunOutcome::End::Finished);
  for (const auto& expected : c.expected) {
    EXPECT_EQ(outcome.drives->read(expected.path), crlf(expected.content)) << expected.path;
  }
}

INSTANTIATE_TEST_SUITE_P(Stages, WholeRuns, testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

struct StoppedRun {
  const char* name;
  std::function<void(ConversionOptions&)> set;
  const char* message;

  friend void PrintTo(const StoppedRun& c, std::ostream* os) { *os << c.name; }
};

// Each stops at the first pair, before any file (the intermediates included) is written.
const StoppedRun kStoppedRuns[] = {
    {"UserRateOfZero",
     [](ConversionOptions& o) {
       // A user rate with numerator 0 is refused, and the message shows the default denominator of
       // 1001; with deinterlacing on, the test also shows that no intermediate is written before
       // the stop.
       o.CheckBox_Output_DI = true;
       o.RadioGroup_FrameRates = 9;
       o.UserFrNum = 0;
     },
     "The user defined frame rate 0/1001 cannot be used: numerator and denominator must be "
     "greater than 0."},
    {"FinalHeightNotANumber",
     [](ConversionOptions& o) {
       o.CheckBox_Output_DI = true;
       o.CheckBox_change_final_HV = true;
       // A trailing space makes the height text fail, with the same message as the geometry
       // stage's size check.
       o.Edit_final_V = "1080 ";
     },
     "'1080 ' is not a valid integer value"},
    {"OffsetNotANumber", [](ConversionOptions& o) { o.Edit_Offset = "+-1"; },
     "'+-1' is not a valid integer value"},
};

class StoppedRuns : public testing::TestWithParam<StoppedRun> {};

// With two pairs answered, a file written for either pair would show in the list; after the error
// only the four inputs and the plugin file may remain.
TEST_P(StoppedRuns, WriteNoFile) {
  const RunCase run{
      GetParam().name,
      GetParam().set,
      {Files{"C:\\v\\a_L.avi", "C:\\v\\b_L.avi"}, Files{"C:\\v\\a_R.avi", "C:\\v\\b_R.avi"}},
      {}};
  const Outcome outcome = runOnFreshDrives(run);
  EXPECT_EQ(outcome.error, GetParam().message);
  EXPECT_EQ(outcome.drives->allFiles(), (Files{"C:\\v\\a_L.avi", "C:\\v\\a_R.avi", "C:\\v\\b_L.avi",
                                               "C:\\v\\b_R.avi", "C:\\vd\\Deshaker.vdf"}));
}

INSTANTIATE_TEST_SUITE_P(Stages, StoppedRuns, testing::ValuesIn(kStoppedRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// tolower gets the char as unsigned char, because passing a negative value other than EOF to it is
// undefined.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return text;
}

// `name` as a full path, resolved from the folder `folder` as AviSynth resolves it, "..\" and
// all, in lower case.
std::string resolve(const std::string& folder, const std::string& name) {
  const std::string path = winpath::IsAbsolute(name) ? name : folder + name;
  const std::string drive = winpath::Drive(path);
  std::vector<std::string> parts;
  // Skips the drive and the backslash after it.
  std::size_t start = drive.size() + 1;
  // The <= lets the last part run to the end of the path, find's npos is clamped to the size, and
  // empty or "." parts are dropped, as is ".." above the root.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('\\', start), path.size());
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) {
        parts.pop_back();
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string resolved = drive;
  for (const auto& part : parts) {
    resolved += "\\" + part;
  }
  return lower(resolved);
}

// The first picture of an ImageSource pattern: its "%0<N>d" or "%d" field filled with `number`.
std::string firstPicture(const std::string& pattern, const std::string& number) {
  std::smatch field;
  // The field is "%", an optional "0", digits, then "d"; a pattern without one comes back
  // unchanged.
  if (!std::regex_search(pattern, field, std::regex(R"(%0?(\d*)d)"))) {
    return pattern;
  }
  // Width 0 for "%d"; "img%03d.png" with "7" gives width 3, then "007" and img007.png, and a
  // number longer than the width is not cut.
  const std::size_t width = field[1].length() ? std::stoul(field[1].str()) : 0;
  const std::string padded =
      std::string(width > number.size() ? width - number.size() : 0, '0') + number;
  return field.prefix().str() + padded + field.suffix().str();
}

// Names are compared in lower case; any other identifier, such as last or a function name, is not
// checked.
const std::set<std::string> kVariables = {
    "a",     "b",      "f",   "g",   "al",        "ar",         "fr",      "fn",      "v_tmp",
    "a_tmp", "v_view", "frn", "frd", "clipwidth", "clipheight", "k_width", "k_height"};

bool isVariable(const std::string& name) {
  // c plus digits covers the blend clips c1, c01 and c11.
  static const std::regex clip(R"(c\d+)");
  return kVariables.count(name) > 0 || std::regex_match(name, clip);
}

// Every fault of one script: a known variable read before the script sets it, or a file name
// that resolves to nothing that exists or that the run makes (`made`, lower case).
std::vector<std::string> faultsOf(const std::string& script, const LineBuffer& lines,
                                  const std::set<std::string>& made) {
  // The [^=] keeps "==" from counting as an assignment, and quoted strings are blanked first so
  // that words inside paths or strings are not read as identifiers.
  static const std::regex assignment(R"(^\s*(\w+)\s*=[^=])");
  static const std::regex identifier(R"([A-Za-z_]\w*)");
  static const std::regex quoted(R"("[^"]*")");
  static const std::regex opened(
      R"re((AVISource|DirectShowSource|LoadVirtualDubPlugin)\s*\("([^"]*)")re");
  static const std::regex colourLike(R"re(colourlike\("([^"]*)", "([^"]*)"\))re");
  static const std::regex picture(R"re(ImageSource\("([^"]*)", (\d+) ,)re");
  const std::string folder = winpath::Folder(script);
  std::vector<std::string> faults;
  std::set<std::string> set;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    const std::string where = script + " line " + std::to_string(n + 1) + ": ";
    std::string code = std::regex_replace(line, quoted, "\"\"");
    std::smatch match;
    std::string assigned;
    // The assigned name is removed from code so that only the right side counts as reads; it joins
    // set only after those reads, so "a=a" with a unset is a fault.
    if (std::regex_search(code, match, assignment)) {
      assigned = lower(match[1].str());
      code = match.suffix().str();
    }
    for (std::sregex_iterator it(code.begin(), code.end(), identifier), end; it != end; ++it) {
      const std::string name = lower(it->str());
      if (isVariable(name) && set.count(name) == 0) {
        faults.push_back(where + "reads " + name + " before setting it");
      }
    }
    if (!assigned.empty()) {
      set.insert(assigned);
    }
    std::vector<std::string> names;
    // File names are matched on the raw line, since code has its strings blanked; each pattern
    // finds at most one name per line.
    if (std::regex_search(line, match, opened)) {
      names.push_back(match[2].str());
    }
    if (std::regex_search(line, match, colourLike)) {
      names.push_back(match[1].str());
      names.push_back(match[2].str());
    }
    if (std::regex_search(line, match, picture)) {
      names.push_back(firstPicture(match[1].str(), match[2].str()));
    }
    for (const auto& name : names) {
      // A name is resolved from the script's own folder, so a relative name like ..\Hist_a_L.txt
      // is checked against the full lower-case paths in made.
      if (made.count(resolve(folder, name)) == 0) {
        faults.push_back(where + "names " + name + ", which nothing makes");
      }
    }
  }
  return faults;
}

// Runs every run of the table and checks each AviSynth script it wrote: no script reads a
// variable it does not set first, and every file it names exists, or the run writes it, or a
// later step makes it (the DI_ AVI files of the intermediate scripts, the histogram files of
// the histogram script).
TEST(WholeRuns, EveryWrittenScriptStandsAlone) {
  // Scans every run of the table, each with a fresh set of drives.
  static const std::regex histogram(R"re(WriteHistogram\("([^"]*)")re");
  for (const RunCase& c : kRuns) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = runOnFreshDrives(c);
    // An ASSERT here stops the whole test at the first run that fails, before any scanning.
    ASSERT_EQ(outcome.error, "");
    ASSERT_EQ(outcome.result.end, RunOutcome::End::Finished);
    std::set<std::string> made;
    std::vector<std::pair<std::string, LineBuffer>> scripts;
    // Every file on the drives counts as made, the inputs included.
    for (const auto& file : outcome.drives->allFiles()) {
      made.insert(lower(file));
      // The extension check is done in lower case, so .AVS counts too.
      if (lower(winpath::Name(file)).ends_with(".avs")) {
        scripts.emplace_back(file, LineBuffer::fromText(outcome.drives->read(file)));
      }
    }
    ASSERT_FALSE(scripts.empty());
    // All later products are added before any script is scanned, so a script may name a file that
    // a script sorted after it makes: each DI_ script's path with .avi, and each WriteHistogram
    // target resolved from its script's folder.
    for (const auto& [path, lines] : scripts) {
      if (winpath::Name(path).starts_with("DI_")) {
        made.insert(lower(winpath::WithExt(path, ".avi")));
      }
      for (const auto& line : lines.lines()) {
        std::smatch match;
        if (std::regex_search(line, match, histogram)) {
          made.insert(resolve(winpath::Folder(path), match[1].str()));
        }
      }
    }
    for (const auto& [path, lines] : scripts) {
      EXPECT_EQ(faultsOf(path, lines, made), std::vector<std::string>());
    }
  }
}

// The scanner itself finds what it looks for.
TEST(WholeRuns, ScannerFindsUnsetVariablesAndMissingFiles) {
  const std::set<std::string> made = {"c:\\v\\a_l.avi", "c:\\v\\p\\img007.png"};
  const LineBuffer lines = LineBuffer::fromText("AVISource(\"a_L.avi\")\n"
                                                "ImageSource(\"p\\img%03d.png\", 7 , 9 , 25)\n"
                                                "AudioDub (last,al)\n"
                                                "AVISource(\"..\\v\\a_R.avi\")\n"
                                                "al=last\n"
                                                "AudioDub (last,AL)\n"
                                                "StackHorizontal(a,b)\n");
  EXPECT_EQ(faultsOf("C:\\v\\x.avs", lines, made),
            (std::vector<std::string>{
                "C:\\v\\x.avs line 3: reads al before setting it",
                "C:\\v\\x.avs line 4: names ..\\v\\a_R.avi, which nothing makes",
                "C:\\v\\x.avs line 7: reads a before setting it",
                "C:\\v\\x.avs line 7: reads b before setting it",
            }));
}

} // namespace
} // namespace qm::test
