/*
 * Table tests for appendBlending. Each case sets conversion options, builds a clip pair and
 * compares the lines added after the source line of the left and right scripts with the expected
 * lists. Blend mode (RadioGroup_Blend_TL 1) merges 2^(item+1) consecutive frames through a tree of
 * half-opacity Overlay calls, and takes the sound clip from the frame named n/2. Time-lapse mode
 * (2) repeats an even/odd Overlay pass item+1 times, between lines that save and then restore the
 * frame rate and frame count. A separate test spot-checks the 128-frame tree.
 */
#include "pairfixture.h"

#include "stages/blending.h"

#include <functional>
#include <gtest/gtest.h>

namespace qm::test {
namespace {

// One table row. name labels the test instance and set applies the row's options to a default
// ConversionOptions. right is the right clip's path: its folder, compared with the left clip's
// C:\v, decides how the other view is written in the expected source lines.
struct BlendCase {
  const char* name;
  std::function<void(ConversionOptions&)> set;
  std::string right = "C:\\v\\a_R.avi";
  Lines left; // ScriptL after its source line
  // Expected lines of ScriptR after its source line; an empty list means the stage adds nothing to
  // that script.
  Lines rightLines;
  // GoogleTest picks up PrintTo, so failure messages show the case name instead of a byte dump of
  // the struct.
  friend void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.name; }
};

// The two Trim lines every blend row starts with: c01 and c02 name the first two frames of the
// group, so the rows share them instead of repeating them.
const std::string kTwoFrames[] = {"c01=Trim(last, 0, 0)", "c02=Trim(last, 1, 0)"};
// Final line for a two-frame group: one half-opacity blend of c01 and c02, which becomes the
// script's last clip.
const char* const kOverlay01 = R"(Overlay(c01, c02, mode="blend", opacity=0.5))";
// One time-lapse pass splits even and odd frames into c1 and c2 and blends them, halving the frame
// count. N passes appear as N copies, so item 2 gives three copies and merges eight frames.
const Lines kPass = {"c1=selectevery(last, 2, 0)", "c2=selectevery(last, 2, 1)",
                     R"(Overlay(c1, c2, mode="blend", opacity=0.5))"};

// Selects blend mode with a group item and an output format; rows also pass -1 or an index past
// the list to reach the fallback paths.
void blend(ConversionOptions& o, int item, int output) {
  o.RadioGroup_Blend_TL = 1;
  o.ComboBox_Blend = item;
  o.RadioGroup_Output_Format = output;
}

// Same as blend but selects time-lapse mode (RadioGroup_Blend_TL 2), in which item+1 sets how many
// kPass repetitions appear.
void timeLapse(ConversionOptions& o, int item, int output) {
  o.RadioGroup_Blend_TL = 2;
  o.ComboBox_Blend = item;
  o.RadioGroup_Output_Format = output;
}

// With CheckBox_180 the final line keeps only the first blend of the first level: c01 for two
// frames, c11 for four. So only half the group reaches the output, and no final Overlay is
// written.
const BlendCase kCases[] = {
    {"NoChange", [](ConversionOptions&) {}, "C:\\v\\a_R.avi", {}, {}},
    {"TwoFramesStacked",
     [](ConversionOptions& o) { blend(o, 0, 1); },
     "C:\\v\\a_R.avi",
     {kTwoFrames[0], kTwoFrames[1], "al=c01", kOverlay01, "AudioDub (last,al)"},
     {kTwoFrames[0], kTwoFrames[1], "ar=c01", kOverlay01, "AudioDub (last,al)"}},
    {"TwoFramesShutterStacked",
     [](ConversionOptions& o) {
       // Output format 2 is the other stacked layout; the test passes the stack folder for it as
       // it does for format 1.
       blend(o, 0, 2);
       o.CheckBox_180 = true;
     },
     "C:\\v\\a_R.avi",
     {kTwoFrames[0], kTwoFrames[1], "al=c01", "c01", "AudioDub (last,al)"},
     {kTwoFrames[0], kTwoFrames[1], "ar=c01", "c01", "AudioDub (last,al)"}},
    // Nothing selected in "Blended frames": the first item, "2 frames".
    {"NoItemSelected",
     [](ConversionOptions& o) { blend(o, -1, 1); },
     "C:\\v\\a_R.avi",
     {kTwoFrames[0], kTwoFrames[1], "al=c01", kOverlay01, "AudioDub (last,al)"},
     {kTwoFrames[0], kTwoFrames[1], "ar=c01", kOverlay01, "AudioDub (last,al)"}},
    {"FourFramesStacked",
     [](ConversionOptions& o) { blend(o, 1, 1); },
     "C:\\v\\a_R.avi",
     {kTwoFrames[0], kTwoFrames[1], "c03=Trim(last, 2, 0)", "c04=Trim(last, 3, 0)", "al=c02",
      R"(c11=Overlay(c01, c02, mode="blend", opacity=0.5))",
      R"(c12=Overlay(c03, c04, mode="blend", opacity=0.5))",
      R"(Overlay(c11, c12, mode="blend", opacity=0.5))", "AudioDub (last,al)"},
     {kTwoFrames[0], kTwoFrames[1], "c03=Trim(last, 2, 0)", "c04=Trim(last, 3, 0)", "ar=c02",
      R"(c11=Overlay(c01, c02, mode="blend", opacity=0.5))",
      R"(c12=Overlay(c03, c04, mode="blend", opacity=0.5))",
      R"(Overlay(c11, c12, mode="blend", opacity=0.5))", "AudioDub (last,al)"}},
    {"FourFramesShutterStacked",
     [](ConversionOptions& o) {
       blend(o, 1, 1);
       o.CheckBox_180 = true;
     },
     "C:\\v\\a_R.avi",
     {kTwoFrames[0], kTwoFrames[1], "c03=Trim(last, 2, 0)", "c04=Trim(last, 3, 0)", "al=c02",
      R"(c11=Overlay(c01, c02, mode="blend", opacity=0.5))",
      R"(c12=Overlay(c03, c04, mode="blend", opacity=0.5))", "c11", "AudioDub (last,al)"},
     {kTwoFrames[0], kTwoFrames[1], "c03=Trim(last, 2, 0)", "c04=Trim(last, 3, 0)", "ar=c02",
      R"(c11=Overlay(c01, c02, mode="blend", opacity=0.5))",
      R"(c12=Overlay(c03, c04, mode="blend", opacity=0.5))", "c11", "AudioDub (last,al)"}},
    // The right view written on its own opens the left view for its sound, from its own
    // folder and aligned as the left view's script aligns it.
    {"SeparateOutputRightOpensLeft",
     [](ConversionOptions& o) {
       // Format 0 writes each view on its own. With offset 3 the right script trims the left view
       // it opens for sound to Trim(0,f-4), one more than the offset, before taking al from it;
       // the left script gets no such lines.
       blend(o, 0, 0);
       o.Edit_Offset = "3";
     },
     "C:\\v\\r\\a_R.avi",
     {kTwoFrames[0], kTwoFrames[1], "al=c01", kOverlay01, "AudioDub (last,al)"},
     {"v_view=last", R"(AVISource("..\a_L.avi"))", "f = Framecount()", "Trim(0,f-4)",
      "al=Trim(last, 0, 0)", "v_view", kTwoFrames[0], kTwoFrames[1], "ar=c01", kOverlay01,
      "AudioDub (last,al)"}},
    // "Use R audio": the left lines come first in every script, so they open the right view.
    {"RightSoundStackedOtherDrive",
     [](ConversionOptions& o) {
       // With right sound both scripts end with AudioDub(last,ar), while the left still sets an al
       // it does not dub. ar comes from frame 1 of the right clip. Import option 1 makes the
       // source line DirectShowSource, and an audio cut of 2 trims FrameCount()-2 before the sound
       // is paired with the video. The right clip is on D:, so the expected source names the full
       // path.
       blend(o, 1, 1);
       o.CheckBox_180 = true;
       o.CheckBox_Blend_RightSound = true;
       o.RadioGroup_Import_Options = 1;
       o.Edit_Audio_Frames_Cut = "2";
     },
     "D:\\w\\a_R.avi",
     {"v_view=last", R"(DirectShowSource("D:\w\a_R.avi"))", "v_tmp=last",
      "a_tmp=trim(0,FrameCount()-2)", "AudioDub(v_tmp, a_tmp)", "ar=Trim(last, 1, 0)", "v_view",
      kTwoFrames[0], kTwoFrames[1], "c03=Trim(last, 2, 0)", "c04=Trim(last, 3, 0)", "al=c02",
      R"(c11=Overlay(c01, c02, mode="blend", opacity=0.5))",
      R"(c12=Overlay(c03, c04, mode="blend", opacity=0.5))", "c11", "AudioDub (last,ar)"},
     {kTwoFrames[0], kTwoFrames[1], "c03=Trim(last, 2, 0)", "c04=Trim(last, 3, 0)", "ar=c02",
      R"(c11=Overlay(c01, c02, mode="blend", opacity=0.5))",
      R"(c12=Overlay(c03, c04, mode="blend", opacity=0.5))", "c11", "AudioDub (last,ar)"}},
    {"PicturesHaveNoSound",
     [](ConversionOptions& o) {
       // Import option 2 (pictures) drops every al, ar and AudioDub line, even with right sound
       // asked for; only the frame lines and the blend remain.
       blend(o, 0, 0);
       o.RadioGroup_Import_Options = 2;
       o.CheckBox_Blend_RightSound = true;
     },
     "C:\\v\\a_R.avi",
     {kTwoFrames[0], kTwoFrames[1], kOverlay01},
     {kTwoFrames[0], kTwoFrames[1], kOverlay01}},
    {"TimeLapseTwoFramesShutterStacked",
     [](ConversionOptions& o) {
       // In time-lapse with shutter and item 0, the pass becomes a bare SelectEven, which keeps
       // every other frame without blending. In stacked output the right lines carry no fr or fn
       // of their own and use the values the left lines set.
       timeLapse(o, 0, 1);
       o.CheckBox_180 = true;
     },
     "C:\\v\\a_R.avi",
     {"fr = FrameRate()", "SelectEven", "fn = FrameCount()", "AssumeFPS(fr)", "al=last",
      "AudioDubEx (last,al)", "Trim(1, fn)"},
     {"SelectEven", "AssumeFPS(fr)", "ar=last", "AudioDubEx (last,al)", "Trim(1, fn)"}},
    {"TimeLapseEightFramesStacked", [](ConversionOptions& o) { timeLapse(o, 2, 2); },
     "C:\\v\\a_R.avi",
     join({{"fr = FrameRate()"},
           kPass,
           kPass,
           kPass,
           {"fn = FrameCount()", "AssumeFPS(fr)", "al=last", "AudioDubEx (last,al)",
            "Trim(1, fn)"}}),
     join({kPass,
           kPass,
           kPass,
           {"AssumeFPS(fr)", "ar=last", "AudioDubEx (last,al)", "Trim(1, fn)"}})},
    {"TimeLapseNoItemSelectedShutter",
     [](ConversionOptions& o) {
       // An unselected item with shutter still gives one SelectEven, as item 0 does.
       timeLapse(o, -1, 1);
       o.CheckBox_180 = true;
     },
     "C:\\v\\a_R.avi",
     {"fr = FrameRate()", "SelectEven", "fn = FrameCount()", "AssumeFPS(fr)", "al=last",
      "AudioDubEx (last,al)", "Trim(1, fn)"},
     {"SelectEven", "AssumeFPS(fr)", "ar=last", "AudioDubEx (last,al)", "Trim(1, fn)"}},
    // Nothing selected: time-lapse has no group to merge, so no pass (blend mode, above, takes
    // "2 frames").
    {"TimeLapseNoItemSelected",
     [](ConversionOptions& o) { timeLapse(o, -1, 1); },
     "C:\\v\\a_R.avi",
     {"fr = FrameRate()", "fn = FrameCount()", "AssumeFPS(fr)", "al=last", "AudioDubEx (last,al)",
      "Trim(1, fn)"},
     {"AssumeFPS(fr)", "ar=last", "AudioDubEx (last,al)", "Trim(1, fn)"}},
    // An index past the list (a layout file's value) selects nothing in either mode.
    {"BlendItemPastTheList",
     [](ConversionOptions& o) { blend(o, 9, 1); },
     "C:\\v\\a_R.avi",
     {kTwoFrames[0], kTwoFrames[1], "al=c01", kOverlay01, "AudioDub (last,al)"},
     {kTwoFrames[0], kTwoFrames[1], "ar=c01", kOverlay01, "AudioDub (last,al)"}},
    {"TimeLapseItemPastTheListMono",
     [](ConversionOptions& o) { timeLapse(o, 7, 3); },
     "C:\\v\\a_R.avi",
     {"fr = FrameRate()", "fn = FrameCount()", "AssumeFPS(fr)", "al=last", "AudioDubEx (last,al)",
      "Trim(1, fn)"},
     {"v_view=last", R"(AVISource("a_L.avi"))", "al=last", "v_view", "fr = FrameRate()",
      "fn = FrameCount()", "AssumeFPS(fr)", "ar=last", "AudioDubEx (last,al)", "Trim(1, fn)"}},
    // Mono output: each view stands alone, counts its own frames and opens the right view
    // for "Use R audio".
    {"TimeLapseMonoRightSound",
     [](ConversionOptions& o) {
       // Mono output (3): each script has its own fr and fn. With right sound, the left script
       // opens a_R.avi, keeps its sound in ar and returns to v_view before the pass, and both
       // scripts dub ar.
       timeLapse(o, 0, 3);
       o.CheckBox_Blend_RightSound = true;
     },
     "C:\\v\\a_R.avi",
     join({{"v_view=last", R"(AVISource("a_R.avi"))", "ar=last", "v_view", "fr = FrameRate()"},
           kPass,
           {"fn = FrameCount()", "AssumeFPS(fr)", "al=last", "AudioDubEx (last,ar)",
            "Trim(1, fn)"}}),
     join({{"fr = FrameRate()"},
           kPass,
           {"fn = FrameCount()", "AssumeFPS(fr)", "ar=last", "AudioDubEx (last,ar)",
            "Trim(1, fn)"}})},
    // With deinterlacing the other view is its intermediate, which carries the field lines.
    {"TimeLapseSeparateDeinterlaced",
     [](ConversionOptions& o) {
       // Separate output with deinterlacing and field separation: the right script, one folder
       // down, opens the left view's DI_ intermediate for its sound rather than the left input.
       timeLapse(o, 0, 0);
       o.CheckBox_Output_DI = true;
       o.CheckBox_Input_SF = true;
     },
     "C:\\v\\r\\a_R.avi",
     join({{"fr = FrameRate()"},
           kPass,
           {"fn = FrameCount()", "AssumeFPS(fr)", "al=last", "AudioDubEx (last,al)",
            "Trim(1, fn)"}}),
     join(
         {{"v_view=last", R"(AVISource("..\DI_a_L.avi"))", "al=last", "v_view", "fr = FrameRate()"},
          kPass,
          {"fn = FrameCount()", "AssumeFPS(fr)", "ar=last", "AudioDubEx (last,al)",
           "Trim(1, fn)"}})},
    {"TimeLapsePictures",
     [](ConversionOptions& o) {
       // Pictures in time-lapse keep fr, the pass, fn, AssumeFPS and the final Trim, but have no
       // sound lines.
       timeLapse(o, 0, 0);
       o.RadioGroup_Import_Options = 2;
     },
     "C:\\v\\a_R.avi",
     join({{"fr = FrameRate()"}, kPass, {"fn = FrameCount()", "AssumeFPS(fr)", "Trim(1, fn)"}}),
     join({{"fr = FrameRate()"}, kPass, {"fn = FrameCount()", "AssumeFPS(fr)", "Trim(1, fn)"}})},
};

class BlendTable : public testing::TestWithParam<BlendCase> {};

// Only the stacked formats (1 and 2) get a folder as makePair's fourth argument; the other formats
// get an empty string.
TEST_P(BlendTable, AppendsTheLines) {
  const BlendCase& c = GetParam();
  ConversionOptions options;
  c.set(options);
  const bool stacked =
      options.RadioGroup_Output_Format == 1 || options.RadioGroup_Output_Format == 2;
  ClipPair pair = makePair("C:\\v\\a_L.avi", c.right, "", stacked ? "C:\\v\\" : "");
  RunBuffers run;

  appendBlending(options, pair, run);

  // linesAfterSource skips the source line, so each row lists only what the stage appends.
  EXPECT_EQ(linesAfterSource(pair.ScriptL), c.left);
  EXPECT_EQ(linesAfterSource(pair.ScriptR), c.rightLines);
  // The deinterlace scripts must still hold a single line, because blending writes only to ScriptL
  // and ScriptR.
  EXPECT_EQ(pair.ScriptDeintL.size(), 1u);
  EXPECT_EQ(pair.ScriptDeintR.size(), 1u);
}

// Each instance is named after its row; GoogleTest needs these names to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stages, BlendTable, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Item 6 means 128 frames. Entries 0–127 are the Trims c01..c0128 and entry 128 takes al from
// c064. Next come 64+32+16+8+4+2 = 126 named overlays (level L, index k, named cLk) in entries
// 129–254. The unnamed final overlay is entry 255 and AudioDub is 256, 257 lines in all.
TEST(Blending, HundredTwentyEightFramesMergeOverSixLevels) {
  ConversionOptions options;
  blend(options, 6, 1);
  ClipPair pair = makePair("C:\\v\\a_L.avi", "C:\\v\\a_R.avi", "", "C:\\v\\");
  RunBuffers run;

  appendBlending(options, pair, run);

  const Lines left = linesAfterSource(pair.ScriptL);
  ASSERT_EQ(left.size(), 257u);
  EXPECT_EQ(left[127], "c0128=Trim(last, 127, 0)");
  EXPECT_EQ(left[128], "al=c064");
  EXPECT_EQ(left[129], R"(c11=Overlay(c01, c02, mode="blend", opacity=0.5))");
  // c164 is the 64th and last first-level blend, at entry 129+63 = 192.
  EXPECT_EQ(left[192], R"(c164=Overlay(c0127, c0128, mode="blend", opacity=0.5))");
  EXPECT_EQ(left[253], R"(c61=Overlay(c51, c52, mode="blend", opacity=0.5))");
  EXPECT_EQ(left[254], R"(c62=Overlay(c53, c54, mode="blend", opacity=0.5))");
  EXPECT_EQ(left[255], R"(Overlay(c61, c62, mode="blend", opacity=0.5))");
  EXPECT_EQ(left[256], "AudioDub (last,al)");
  // The right script takes its sound from the same middle frame, c064.
  EXPECT_EQ(linesAfterSource(pair.ScriptR)[128], "ar=c064");
}

} // namespace
} // namespace qm::test
