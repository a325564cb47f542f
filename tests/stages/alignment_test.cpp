/*
 * Table-driven checks of appendAlignment, which adds offset, audio-cut, field and colour-match
 * lines to a pair's left, right and intermediate scripts. It also adds a source and WriteHistogram
 * block for each view to the run's histogram script. AlignmentTable sets options per case, builds
 * a pair with makePair and compares the lines after each script's source line. AlignmentErrors
 * checks the UserError text for option values that cannot be used. ShiftedLengths feeds
 * checkShiftedLengths frame counts around the least each view needs for a given offset.
 */
#include "pairfixture.h"

#include "platform/error.h"
#include "stages/alignment.h"

#include <functional>
#include <gtest/gtest.h>

namespace qm::test {
namespace {

struct Inputs {
  std::string left = "C:\\v\\a_L.avi";
  std::string right = "C:\\v\\a_R.avi";
  std::string viewFolderL;
  std::string viewFolderR;
};

// hist lists the histogram lines after the run's earlier entry, and deint is expected in both
// intermediate scripts alike.
struct AlignmentCase {
  const char* name;
  Inputs inputs;
  std::function<void(ConversionOptions&)> set;
  Lines left;  // ScriptL after its source line
  Lines right; // ScriptR after its source line
  Lines deint; // each intermediate script after its source line
  Lines hist;
  // Lets gtest print a failing case by its name.
  friend void PrintTo(const AlignmentCase& c, std::ostream* os) { *os << c.name; }
};

// With no alignment lines, each view's histogram part is its source line plus a WriteHistogram
// into a Hist_ file in the clip's folder.
const Lines kPlainHistogram = {
    R"(AVISource("C:\v\a_L.avi"))",
    R"(WriteHistogram("C:\v\Hist_a_L.txt",100))",
    R"(AVISource("C:\v\a_R.avi"))",
    R"(WriteHistogram("C:\v\Hist_a_R.txt",100))",
};

// With offset N > 0 the left script cuts its last N frames (Trim(0,f-N-1) ends at frame f-N-1,
// keeping f-N frames) and the right drops its first N; a negative offset swaps the roles, using g.
// In the histogram only the left part repeats its offset lines. The extreme offsets give
// f-2147483648 and Trim(2147483648,0), so the values are worked out past 32 bits. An empty offset,
// a negative audio cut and both field boxes together add nothing.
const AlignmentCase kCases[] = {
    {"Defaults", {}, [](ConversionOptions&) {}, {}, {}, {}, kPlainHistogram},
    {"EmptyOffset",
     {},
     [](ConversionOptions& o) { o.Edit_Offset = ""; },
     {},
     {},
     {},
     kPlainHistogram},
    {"PositiveOffset",
     {},
     [](ConversionOptions& o) { o.Edit_Offset = "3"; },
     {"f = Framecount()", "Trim(0,f-4)"},
     {"Trim(3,0)"},
     {},
     {R"(AVISource("C:\v\a_L.avi"))", "f = Framecount()", "Trim(0,f-4)",
      R"(WriteHistogram("C:\v\Hist_a_L.txt",100))", R"(AVISource("C:\v\a_R.avi"))",
      R"(WriteHistogram("C:\v\Hist_a_R.txt",100))"}},
    {"NegativeOffset",
     {},
     [](ConversionOptions& o) { o.Edit_Offset = "-3"; },
     {"Trim(3,0)"},
     {"g = Framecount()", "Trim(0,g-4)"},
     {},
     {R"(AVISource("C:\v\a_L.avi"))", "Trim(3,0)", R"(WriteHistogram("C:\v\Hist_a_L.txt",100))",
      R"(AVISource("C:\v\a_R.avi"))", R"(WriteHistogram("C:\v\Hist_a_R.txt",100))"}},
    {"LargestOffsets",
     {},
     [](ConversionOptions& o) { o.Edit_Offset = "2147483647"; },
     {"f = Framecount()", "Trim(0,f-2147483648)"},
     {"Trim(2147483647,0)"},
     {},
     {R"(AVISource("C:\v\a_L.avi"))", "f = Framecount()", "Trim(0,f-2147483648)",
      R"(WriteHistogram("C:\v\Hist_a_L.txt",100))", R"(AVISource("C:\v\a_R.avi"))",
      R"(WriteHistogram("C:\v\Hist_a_R.txt",100))"}},
    {"SmallestOffset",
     {},
     [](ConversionOptions& o) { o.Edit_Offset = "-2147483648"; },
     {"Trim(2147483648,0)"},
     {"g = Framecount()", "Trim(0,g-2147483649)"},
     {},
     {R"(AVISource("C:\v\a_L.avi"))", "Trim(2147483648,0)",
      R"(WriteHistogram("C:\v\Hist_a_L.txt",100))", R"(AVISource("C:\v\a_R.avi"))",
      R"(WriteHistogram("C:\v\Hist_a_R.txt",100))"}},
    {"AudioCut",
     {},
     [](ConversionOptions& o) { o.Edit_Audio_Frames_Cut = "12"; },
     {"v_tmp=last", "a_tmp=trim(0,FrameCount()-12)", "AudioDub(v_tmp, a_tmp)"},
     {"v_tmp=last", "a_tmp=trim(0,FrameCount()-12)", "AudioDub(v_tmp, a_tmp)"},
     {},
     kPlainHistogram},
    {"NegativeAudioCut",
     {},
     [](ConversionOptions& o) { o.Edit_Audio_Frames_Cut = "-5"; },
     {},
     {},
     {},
     kPlainHistogram},
    {"InputFields",
     {},
     [](ConversionOptions& o) { o.CheckBox_Input_SF = true; },
     {"AssumeFieldBased()", "Weave()", "SwapFields()"},
     {"AssumeFieldBased()", "Weave()", "SwapFields()"},
     {"AssumeFieldBased()", "Weave()", "SwapFields()"},
     kPlainHistogram},
    {"OutputFields",
     {},
     [](ConversionOptions& o) { o.CheckBox_Output_SF = true; },
     {"AssumeTFF()", "SeparateFields()"},
     {"AssumeTFF()", "SeparateFields()"},
     {"AssumeTFF()", "SeparateFields()"},
     kPlainHistogram},
    {"BothFieldBoxes",
     {},
     [](ConversionOptions& o) { o.CheckBox_Input_SF = o.CheckBox_Output_SF = true; },
     {},
     {},
     {},
     kPlainHistogram},
    // The views open the intermediates, which already carry the field lines; the histogram's
    // left part opens what the left view opens, its right part the input itself.
    {"FieldsWithDeinterlacing",
     {},
     [](ConversionOptions& o) {
       // The field lines go only into the intermediate scripts, while the offset of 2 still
       // reaches the left and right scripts as Trim(0,f-3) and Trim(2,0).
       o.CheckBox_Input_SF = true;
       o.CheckBox_Output_DI = true;
       o.Edit_Offset = "2";
     },
     {"f = Framecount()", "Trim(0,f-3)"},
     {"Trim(2,0)"},
     {"AssumeFieldBased()", "Weave()", "SwapFields()"},
     {R"(AVISource("C:\v\DI_a_L.avi"))", "f = Framecount()", "Trim(0,f-3)",
      R"(WriteHistogram("C:\v\Hist_a_L.txt",100))", R"(AVISource("C:\v\a_R.avi"))",
      R"(WriteHistogram("C:\v\Hist_a_R.txt",100))"}},
    // Separate output: the right script lies in the right file's folder.
    {"MatchLeftRightInSubfolder",
     {"C:\\v\\a_L.avi", "C:\\v\\r\\a_R.avi", "", ""},
     [](ConversionOptions& o) {
       // Colour match 1 writes the colourlike line into the right script, and import option 1
       // turns each histogram source into DirectShowSource.
       o.RadioGroup_Colour_Match = 1;
       o.RadioGroup_Import_Options = 1;
     },
     {},
     {R"(colourlike("Hist_a_R.txt", "..\Hist_a_L.txt"))"},
     {},
     {R"(DirectShowSource("C:\v\a_L.avi"))", R"(WriteHistogram("C:\v\Hist_a_L.txt",100))",
      R"(DirectShowSource("C:\v\r\a_R.avi"))", R"(WriteHistogram("C:\v\r\Hist_a_R.txt",100))"}},
    // Side-by-side output: both views' lines lie in the left file's folder.
    {"MatchLeftStacked",
     {"C:\\v\\a_L.avi", "C:\\v\\r\\a_R.avi", "C:\\v\\", "C:\\v\\"},
     [](ConversionOptions& o) {
       // With both view folders at C:\v\, the right histogram is reached from there as
       // r\Hist_a_R.txt.
       o.RadioGroup_Colour_Match = 1;
       o.RadioGroup_Output_Format = 1;
     },
     {},
     {R"(colourlike("r\Hist_a_R.txt", "Hist_a_L.txt"))"},
     {},
     {R"(AVISource("C:\v\a_L.avi"))", R"(WriteHistogram("C:\v\Hist_a_L.txt",100))",
      R"(AVISource("C:\v\r\a_R.avi"))", R"(WriteHistogram("C:\v\r\Hist_a_R.txt",100))"}},
    {"MatchRightOtherDrive",
     {"C:\\v\\a_L.avi", "D:\\w\\a_R.avi", "", ""},
     [](ConversionOptions& o) { o.RadioGroup_Colour_Match = 2; },
     {R"(colourlike("Hist_a_L.txt", "D:\w\Hist_a_R.txt"))"},
     {},
     {},
     {R"(AVISource("C:\v\a_L.avi"))", R"(WriteHistogram("C:\v\Hist_a_L.txt",100))",
      R"(AVISource("D:\w\a_R.avi"))", R"(WriteHistogram("D:\w\Hist_a_R.txt",100))"}},
    // Reverse L-R with separate output: the left view is written in the right file's folder.
    {"MatchRightReversed",
     {"C:\\v\\a_L.avi", "C:\\v\\r\\a_R.avi", "C:\\v\\r\\", "C:\\v\\"},
     [](ConversionOptions& o) {
       o.RadioGroup_Colour_Match = 2;
       o.CheckBox_Reverse_LR = true;
     },
     {R"(colourlike("..\Hist_a_L.txt", "Hist_a_R.txt"))"},
     {},
     {},
     {R"(AVISource("C:\v\a_L.avi"))", R"(WriteHistogram("C:\v\Hist_a_L.txt",100))",
      R"(AVISource("C:\v\r\a_R.avi"))", R"(WriteHistogram("C:\v\r\Hist_a_R.txt",100))"}},
    // Pictures have no sound: no audio cut.
    {"Pictures",
     {},
     [](ConversionOptions& o) {
       // Import option 2 makes each histogram source an ImageSource of the pair's pattern, first
       // and last picture and the typed rate; the audio cut of 12 adds no lines.
       o.RadioGroup_Import_Options = 2;
       o.Edit_Audio_Frames_Cut = "12";
       o.Edit_import_picture_FR = "23.976";
     },
     {},
     {},
     {},
     {R"(ImageSource("C:\p\l%03d.png", 7 , 250 , 23.976))",
      R"(WriteHistogram("C:\v\Hist_a_L.txt",100))",
      R"(ImageSource("C:\p\r%04d.png", 1 , 300 , 23.976))",
      R"(WriteHistogram("C:\v\Hist_a_R.txt",100))"}},
};

class AlignmentTable : public testing::TestWithParam<AlignmentCase> {};

TEST_P(AlignmentTable, AppendsTheLines) {
  const AlignmentCase& c = GetParam();
  ConversionOptions options;
  c.set(options);
  ClipPair pair =
      makePair(c.inputs.left, c.inputs.right, c.inputs.viewFolderL, c.inputs.viewFolderR);
  // The picture fields are set for every case, but they are read only where pictures are imported.
  pair.PicturePatternL = "C:\\p\\l%03d.png";
  pair.FirstPictureL = 7;
  pair.LastPictureL = 250;
  pair.PicturePatternR = "C:\\p\\r%04d.png";
  pair.FirstPictureR = 1;
  pair.LastPictureR = 300;
  RunBuffers run;
  // The earlier pair's entry must stay first, with this pair's lines appended after it.
  run.ScriptHist.add("earlier pair");

  appendAlignment(options, pair, run);

  EXPECT_EQ(linesAfterSource(pair.ScriptL), c.left);
  EXPECT_EQ(linesAfterSource(pair.ScriptR), c.right);
  EXPECT_EQ(linesAfterSource(pair.ScriptDeintL), c.deint);
  // Both intermediate scripts must get the same lines.
  EXPECT_EQ(linesAfterSource(pair.ScriptDeintR), c.deint);
  EXPECT_EQ(linesAfterSource(run.ScriptHist), c.hist);
  EXPECT_EQ(run.ScriptHist[0], "earlier pair");
}

// Each instance is named after its case, so a failure names the table row.
INSTANTIATE_TEST_SUITE_P(Stages, AlignmentTable, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadOption {
  const char* name;
  std::function<void(ConversionOptions&)> set;
  const char* message;
  friend void PrintTo(const BadOption& c, std::ostream* os) { *os << c.name; }
};

// An empty offset is accepted (EmptyOffset) but an empty audio cut is not, and a leading blank is
// refused. The audio cut is parsed even for pictures, which write no audio lines. The frame-rate
// messages show the default user rate 30000/1001 with one part overridden.
const BadOption kBadOptions[] = {
    {"Offset", [](ConversionOptions& o) { o.Edit_Offset = "3f"; },
     "'3f' is not a valid integer value"},
    {"OffsetWithBlank", [](ConversionOptions& o) { o.Edit_Offset = " 3"; },
     "' 3' is not a valid integer value"},
    {"EmptyAudioCut", [](ConversionOptions& o) { o.Edit_Audio_Frames_Cut = ""; },
     "'' is not a valid integer value"},
    {"AudioCutOfPictures",
     [](ConversionOptions& o) {
       o.RadioGroup_Import_Options = 2;
       o.Edit_Audio_Frames_Cut = "1.5";
     },
     "'1.5' is not a valid integer value"},
    {"UserRateZeroDenominator",
     [](ConversionOptions& o) {
       // Frame-rate option 9 selects the user rate, and both of its parts must be greater than 0.
       o.RadioGroup_FrameRates = 9;
       o.UserFrDen = 0;
     },
     "The user defined frame rate 30000/0 cannot be used: numerator and denominator must be "
     "greater than 0."},
    {"UserRateNegativeNumerator",
     [](ConversionOptions& o) {
       o.RadioGroup_FrameRates = 9;
       o.UserFrNum = -25;
     },
     "The user defined frame rate -25/1001 cannot be used: numerator and denominator must be "
     "greater than 0."},
};

class AlignmentErrors : public testing::TestWithParam<BadOption> {};

TEST_P(AlignmentErrors, RefusesTheOption) {
  ConversionOptions options;
  GetParam().set(options);
  ClipPair pair = makePair("C:\\v\\a_L.avi", "C:\\v\\a_R.avi");
  RunBuffers run;
  try {
    appendAlignment(options, pair, run);
    // Reached only when no UserError was thrown.
    FAIL() << "no error";
  } catch (const UserError& error) {
    EXPECT_STREQ(error.what(), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(Stages, AlignmentErrors, testing::ValuesIn(kBadOptions),
                         [](const auto& info) { return std::string(info.param.name); });

// The least frames each view needs for an offset: more than the offset for the view that drops
// its first frames, two more for the view whose last frames are cut (Trim(0,f-N-1) keeps f - N
// frames only while that last frame is 1 or more).
struct ShiftedLengthCase {
  std::int64_t offset;
  long long left;
  long long right;
  bool refused;
};

class ShiftedLengths : public testing::TestWithParam<ShiftedLengthCase> {};

TEST_P(ShiftedLengths, NeedMoreFramesThanTheOffsetDrops) {
  const ShiftedLengthCase c = GetParam();
  ClipPair pair;
  // The pair number and both file names appear at the start of the refusal text.
  pair.Number = 3;
  pair.LeftFile = "C:\\v\\a_L.avi";
  pair.RightFile = "C:\\v\\a_R.avi";
  if (!c.refused) {
    EXPECT_NO_THROW(checkShiftedLengths(pair, c.offset, c.left, c.right, 1000));
    return;
  }
  try {
    checkShiftedLengths(pair, c.offset, c.left, c.right, 1000);
    FAIL() << "not refused";
  } catch (const UserError& e) {
    const std::string text = e.what();
    // rfind from position 0 can only match at the start, so this checks that the message begins
    // with the text up to the semicolon; the rest is not compared.
    EXPECT_EQ(text.rfind("Pair 3 (\"C:\\v\\a_L.avi\" and \"C:\\v\\a_R.avi\"): the offset " +
                             std::to_string(c.offset) +
                             " leaves too few frames. The left clip has " + std::to_string(c.left) +
                             " frames and the right clip " + std::to_string(c.right) + " frames;",
                         0),
              0U)
        << text;
  }
}

// Offset 12 needs 14 left frames (13 refused) and 13 right frames (12 refused); offset -12 mirrors
// this, needing 13 left and 14 right. Offset 0 accepts two empty clips, and the smallest 32-bit
// offset is refused for 5-frame clips.
INSTANTIATE_TEST_SUITE_P(
    Table, ShiftedLengths,
    testing::Values(ShiftedLengthCase{-12, 300, 12, true}, ShiftedLengthCase{-12, 300, 13, true},
                    ShiftedLengthCase{-12, 300, 14, false}, ShiftedLengthCase{-12, 12, 300, true},
                    ShiftedLengthCase{-12, 13, 300, false}, ShiftedLengthCase{12, 13, 300, true},
                    ShiftedLengthCase{12, 14, 300, false}, ShiftedLengthCase{12, 300, 12, true},
                    ShiftedLengthCase{12, 300, 13, false}, ShiftedLengthCase{0, 0, 0, false},
                    ShiftedLengthCase{-2147483648LL, 5, 5, true}));

} // namespace
} // namespace qm::test
