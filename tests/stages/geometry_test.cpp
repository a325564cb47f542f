/*
 * Table-driven tests of appendGeometry, the stage that appends geometry lines to a pair's scripts.
 * Each GeometryCase edits a default ConversionOptions, and makePair builds the pair with a source
 * line at the head of each view and intermediate script. The stage then runs once, and the lines
 * it appended to the two views, the two deinterlace intermediates and the LR and OU stacked
 * scripts are compared with the case's lists. A second table feeds final sizes that are not 32-bit
 * integers and expects a UserError, with the views still holding only their source line. A last
 * test shows that sizes are not parsed while the final-size box is off.
 */
#include "pairfixture.h"

#include "platform/error.h"
#include "stages/geometry.h"

#include <functional>
#include <gtest/gtest.h>

namespace qm::test {
namespace {

// One row of the table: `set` turns on what the case needs, and every expected list left out means
// the stage must append nothing to that buffer.
struct GeometryCase {
  const char* name;
  std::function<void(ConversionOptions&)> set;
  // The default inputs lie in one folder, so the expected stacked lines name them with no folder
  // prefix; only the cases that test prefixes change a path.
  std::string left = "C:\\v\\a_L.avi";
  std::string right = "C:\\v\\a_R.avi";
  // What each buffer holds after the stage; the view and intermediate buffers without their
  // source line.
  Lines viewL = {}, viewR = {}, deintL = {}, deintR = {}, stackLR = {}, stackOU = {};
  // gtest prints a failing parameter through PrintTo, and printing the name alone keeps it from
  // dumping the std::function member.
  friend void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }
};

// Builds the five lines an aspect resize is expected to append, with each factor taken over 2:
// aspect(4, 2) gives ClipWidth*4/2 and ClipHeight*2/2, which doubles the width and keeps the
// height, while aspect(2, 1) keeps the width and halves the height.
Lines aspect(int kWidth, int kHeight) {
  return {"ClipWidth = Width()", "ClipHeight = Height()", "K_Width = " + std::to_string(kWidth),
          "K_Height = " + std::to_string(kHeight),
          "Lanczos4Resize(ClipWidth*K_Width/2,ClipHeight*K_Height/2)"};
}

// The left half starts at x 0 and cuts ClipWidth/2 off the right, while the right half starts at
// ClipWidth/2 and cuts nothing, so together the two cover the whole frame.
const Lines kSplitLeftHalf = {"ClipWidth = Width()", "Crop (0,0,-ClipWidth/2,-0)"};
const Lines kSplitRightHalf = {"ClipWidth = Width()", "Crop (ClipWidth/2,0,-0,-0)"};

// Designated initializers must follow the member order of GeometryCase, so each row keeps that
// order and may only skip fields.
const GeometryCase kCases[] = {
    {.name = "Nothing", .set = [](ConversionOptions&) {}},
    {.name = "InputHalfWidth",
     .set = [](ConversionOptions& o) { o.CheckBox_Input_HW = true; },
     .viewL = aspect(4, 2),
     .viewR = aspect(4, 2),
     .deintL = aspect(4, 2),
     .deintR = aspect(4, 2)},
    {.name = "OutputHalfHeight",
     .set = [](ConversionOptions& o) { o.CheckBox_Output_HH = true; },
     .viewL = aspect(2, 1),
     .viewR = aspect(2, 1),
     .deintL = aspect(2, 1),
     .deintR = aspect(2, 1)},
    {.name = "InputAndOutputHalfWidth",
     .set = [](ConversionOptions& o) { o.CheckBox_Input_HW = o.CheckBox_Output_HW = true; }},
    {.name = "SideBySideInAndOut",
     .set =
         [](ConversionOptions& o) { o.RadioGroup_Input_Format = o.RadioGroup_Output_Format = 1; },
     .left = "C:\\v\\a.avi",
     .right = "C:\\v\\a.avi",
     .viewL = kSplitLeftHalf,
     .viewR = kSplitRightHalf,
     .stackLR = join({{R"(AVISource("a.avi"))"},
                      kSplitLeftHalf,
                      {"a=last", R"(AVISource("a.avi"))"},
                      kSplitRightHalf,
                      {"b=last", "StackHorizontal(a,b)"}})},
    {.name = "SideBySideReversed",
     .set =
         [](ConversionOptions& o) {
           // Format 1 on both sides with one input file: each view crops its own half, and the LR
           // script opens the same file twice, cropping once per half before naming it a or b.
           o.RadioGroup_Input_Format = o.RadioGroup_Output_Format = 1;
           // Reversal cuts each half as before and only swaps the operands of StackHorizontal.
           o.CheckBox_Reverse_LR = true;
         },
     .left = "C:\\v\\a.avi",
     .right = "C:\\v\\a.avi",
     .viewL = kSplitLeftHalf,
     .viewR = kSplitRightHalf,
     .stackLR = join({{R"(AVISource("a.avi"))"},
                      kSplitLeftHalf,
                      {"a=last", R"(AVISource("a.avi"))"},
                      kSplitRightHalf,
                      {"b=last", "StackHorizontal(b,a)"}})},
    {.name = "OverUnderOut",
     .set =
         [](ConversionOptions& o) {
           // Output format 2 fills only the OU buffer; the right mirror goes into the right view
           // and into the OU script right after the right source, before b is named.
           o.RadioGroup_Output_Format = 2;
           o.CheckBox_HMR = true;
         },
     .viewR = {"FlipHorizontal()"},
     .stackOU = {R"(AVISource("a_L.avi"))", "a=last", R"(AVISource("a_R.avi"))", "FlipHorizontal()",
                 "b=last", "StackVertical(a,b)"}},
    // The intermediates carry the split; the views open them and are not cut again.
    {.name = "OverUnderInDeinterlaced",
     .set =
         [](ConversionOptions& o) {
           // Deinterlaced output moves the over-under split into the intermediates; the next case
           // leaves CheckBox_Output_DI off and gets the same two crops in the views.
           o.RadioGroup_Input_Format = 2;
           o.CheckBox_Output_DI = true;
         },
     .left = "C:\\v\\a.avi",
     .right = "C:\\v\\a.avi",
     .deintL = {"ClipHeight = Height()", "CropBottom (Height/2)"},
     .deintR = {"ClipHeight = Height()", "Crop (0,Height/2,-0,-0)"}},
    {.name = "SplitWithoutDeinterlacingLeavesIntermediates",
     .set = [](ConversionOptions& o) { o.RadioGroup_Input_Format = 2; },
     .left = "C:\\v\\a.avi",
     .right = "C:\\v\\a.avi",
     .viewL = {"ClipHeight = Height()", "CropBottom (Height/2)"},
     .viewR = {"ClipHeight = Height()", "Crop (0,Height/2,-0,-0)"}},
    {.name = "DeinterlacedSideBySideRightInSubfolder",
     .set =
         [](ConversionOptions& o) {
           o.RadioGroup_Output_Format = 1;
           o.CheckBox_Output_DI = true;
           o.CheckBox_Input_HW = true;
         },
     .right = "C:\\v\\r\\a_R.avi",
     .deintL = aspect(4, 2),
     .deintR = aspect(4, 2),
     .stackLR = {R"(a=AVISource("DI_a_L.avi"))", R"(b=AVISource("r\DI_a_R.avi"))",
                 "StackHorizontal(a,b)", R"(AVISource("a_L.avi"))", "a=last",
                 R"(AVISource("r\a_R.avi"))", "b=last", "StackHorizontal(a,b)"}},
    {.name = "DeinterlacedOverUnderOtherDriveReversed",
     .set =
         [](ConversionOptions& o) {
           // On another drive the right clip is named with its full path, and reversal gives
           // StackVertical(b,a) in both the DI_ part and the source part.
           o.RadioGroup_Output_Format = 2;
           o.CheckBox_Output_DI = true;
           o.CheckBox_Reverse_LR = true;
         },
     .right = "D:\\w\\a_R.avi",
     .stackOU = {R"(a=AVISource("DI_a_L.avi"))", R"(b=AVISource("D:\w\DI_a_R.avi"))",
                 "StackVertical(b,a)", R"(AVISource("a_L.avi"))", "a=last",
                 R"(AVISource("D:\w\a_R.avi"))", "b=last", "StackVertical(b,a)"}},
    {.name = "AllMirrors",
     .set =
         [](ConversionOptions& o) {
           // When both mirrors are set, each view takes its horizontal flip before its vertical
           // one.
           o.CheckBox_HML = o.CheckBox_VML = o.CheckBox_HMR = o.CheckBox_VMR = true;
         },
     .viewL = {"FlipHorizontal()", "FlipVertical()"},
     .viewR = {"FlipHorizontal()", "FlipVertical()"}},
    {.name = "CrossedMirrors",
     .set = [](ConversionOptions& o) { o.CheckBox_VML = o.CheckBox_HMR = true; },
     .viewL = {"FlipVertical()"},
     .viewR = {"FlipHorizontal()"}},
    {.name = "FinalSizeNoBlur",
     .set = [](ConversionOptions& o) { o.CheckBox_change_final_HV = true; },
     .viewL = {"Lanczos4Resize(1920,1080)"},
     .viewR = {"Lanczos4Resize(1920,1080)"},
     .stackLR = {"Lanczos4Resize(3840,1080)"},
     .stackOU = {"Lanczos4Resize(1920,2160)"}},
    {.name = "FinalSizeBlur",
     .set =
         [](ConversionOptions& o) {
           // Blur comes before the resize, and each stacked script doubles one side of the default
           // 1920x1080: the LR width becomes 3840 and the OU height 2160.
           o.CheckBox_change_final_HV = true;
           o.Edit_Blur = "1";
         },
     .viewL = {"Blur(1)", "Lanczos4Resize(1920,1080)"},
     .viewR = {"Blur(1)", "Lanczos4Resize(1920,1080)"},
     .stackLR = {"Blur(1)", "Lanczos4Resize(3840,1080)"},
     .stackOU = {"Blur(1)", "Lanczos4Resize(1920,2160)"}},
    // "0.0" is not the text "0".
    {.name = "BlurZeroPointZero",
     .set =
         [](ConversionOptions& o) {
           // Sizes are taken as typed, negative ones too: -3 doubles to -6 in the OU script, and
           // 640 to 1280 in the LR script.
           o.CheckBox_change_final_HV = true;
           o.Edit_Blur = "0.0";
           o.Edit_final_H = "640";
           o.Edit_final_V = "-3";
         },
     .viewL = {"Blur(0.0)", "Lanczos4Resize(640,-3)"},
     .viewR = {"Blur(0.0)", "Lanczos4Resize(640,-3)"},
     .stackLR = {"Blur(0.0)", "Lanczos4Resize(1280,-3)"},
     .stackOU = {"Blur(0.0)", "Lanczos4Resize(640,-6)"}},
    {.name = "LargestFinalSize",
     .set =
         [](ConversionOptions& o) {
           // The 32-bit extremes are accepted, and the doubled values 4294967294 and -4294967296
           // appear without wrapping, so the doubling does not stay within a 32-bit int.
           o.CheckBox_change_final_HV = true;
           o.Edit_final_H = "2147483647";
           o.Edit_final_V = "-2147483648";
         },
     .viewL = {"Lanczos4Resize(2147483647,-2147483648)"},
     .viewR = {"Lanczos4Resize(2147483647,-2147483648)"},
     .stackLR = {"Lanczos4Resize(4294967294,-2147483648)"},
     .stackOU = {"Lanczos4Resize(2147483647,-4294967296)"}},
    // The stacked script carries blur and size once, after the stack line.
    {.name = "FinalSizeAfterStack",
     .set =
         [](ConversionOptions& o) {
           // With format 1 the LR buffer holds the whole stack with blur and size at its end,
           // while the OU buffer still receives only the blur and size lines.
           o.RadioGroup_Output_Format = 1;
           o.CheckBox_change_final_HV = true;
           o.Edit_Blur = "1.5";
         },
     .viewL = {"Blur(1.5)", "Lanczos4Resize(1920,1080)"},
     .viewR = {"Blur(1.5)", "Lanczos4Resize(1920,1080)"},
     .stackLR = {R"(AVISource("a_L.avi"))", "a=last", R"(AVISource("a_R.avi"))", "b=last",
                 "StackHorizontal(a,b)", "Blur(1.5)", "Lanczos4Resize(3840,1080)"},
     .stackOU = {"Blur(1.5)", "Lanczos4Resize(1920,2160)"}},
};

class GeometryTable : public testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryTable, AppendsTheLines) {
  const GeometryCase& c = GetParam();
  ConversionOptions options;
  c.set(options);
  // Formats 1 and 2 are the stacked outputs. For them the right view folder is set to C:\v\, the
  // left input's folder where the stacked scripts lie; otherwise each view folder falls back to
  // its own input's folder.
  const bool stacked =
      options.RadioGroup_Output_Format == 1 || options.RadioGroup_Output_Format == 2;
  ClipPair pair = makePair(c.left, c.right, "", stacked ? "C:\\v\\" : "");
  RunBuffers run;

  // One call appends to all six script buffers of the pair.
  appendGeometry(options, pair, run);

  // makePair put a source line first in the views and intermediates, so those are compared without
  // it; the stacked buffers start empty and are compared whole.
  EXPECT_EQ(linesAfterSource(pair.ScriptL), c.viewL);
  EXPECT_EQ(linesAfterSource(pair.ScriptR), c.viewR);
  EXPECT_EQ(linesAfterSource(pair.ScriptDeintL), c.deintL);
  EXPECT_EQ(linesAfterSource(pair.ScriptDeintR), c.deintR);
  EXPECT_EQ(pair.ScriptLR.lines(), c.stackLR);
  EXPECT_EQ(pair.ScriptOU.lines(), c.stackOU);
}

// The case name becomes the test's name suffix, so each name must be unique and a valid
// identifier.
INSTANTIATE_TEST_SUITE_P(Stages, GeometryTable, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One refused final size: the width and height texts, and the exact UserError message expected for
// them.
struct BadSize {
  const char* name;
  const char* h;
  const char* v;
  const char* message;
  friend void PrintTo(const BadSize& c, std::ostream* os) { *os << c.name; }
};

// One past the largest 32-bit int is refused, while LargestFinalSize above accepts 2147483647; a
// unit suffix and an empty height fail the same way, and the message quotes the bad text.
const BadSize kBadSizes[] = {
    {"Width", "1920px", "1080", "'1920px' is not a valid integer value"},
    {"EmptyHeight", "1920", "", "'' is not a valid integer value"},
    {"WidthPastThirtyTwoBits", "2147483648", "1080", "'2147483648' is not a valid integer value"},
};

class GeometryErrors : public testing::TestWithParam<BadSize> {};

TEST_P(GeometryErrors, RefusesTheSizeAndAddsNoFinalLine) {
  ConversionOptions options;
  // Blur is set as well, so the size check on the views below also shows that no Blur line is
  // written ahead of the refused size.
  options.CheckBox_change_final_HV = true;
  options.Edit_Blur = "1";
  options.Edit_final_H = GetParam().h;
  options.Edit_final_V = GetParam().v;
  ClipPair pair = makePair("C:\\v\\a_L.avi", "C:\\v\\a_R.avi");
  RunBuffers run;
  try {
    appendGeometry(options, pair, run);
    // Reached only when appendGeometry returns normally; an exception other than UserError leaves
    // the test through gtest and fails it.
    FAIL() << "no error";
  } catch (const UserError& error) {
    EXPECT_STREQ(error.what(), GetParam().message);
  }
  // A size of one is the source line makePair added, so neither a Blur line nor a resize line was
  // appended.
  EXPECT_EQ(pair.ScriptL.size(), 1u);
  EXPECT_EQ(pair.ScriptR.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Stages, GeometryErrors, testing::ValuesIn(kBadSizes),
                         [](const auto& info) { return std::string(info.param.name); });

// With the final-size box at its default, as in the Nothing case, a width that is not a number
// throws nothing, so the text is parsed only while the box is on.
TEST(Geometry, UnreadSizesAreNotChecked) {
  ConversionOptions options;
  options.Edit_final_H = "wide";
  ClipPair pair = makePair("C:\\v\\a_L.avi", "C:\\v\\a_R.avi");
  RunBuffers run;
  EXPECT_NO_THROW(appendGeometry(options, pair, run));
}

} // namespace
} // namespace qm::test
