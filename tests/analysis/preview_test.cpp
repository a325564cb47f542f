#include "analysis/preview.h"

#include "model/optionitems.h"
#include "platform/error.h"
#include "support/testclips.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

namespace qm::analysis {
namespace {

// A picture whose every pixel tells where it is: red = x * 10 + tone, green = y * 10 + tone.
Picture marked(int width, int height, std::uint8_t tone) {
  Picture p;
  p.width = width;
  p.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      p.rgb.insert(p.rgb.end(), {static_cast<std::uint8_t>(x * 10 + tone),
                                 static_cast<std::uint8_t>(y * 10 + tone), tone});
    }
  }
  return p;
}

// Red and green of each pixel of `p`, row by row, as "r,g" words.
std::string layoutOf(const Picture& p) {
  std::string text;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const auto* px = p.rgb.data() + (static_cast<std::size_t>(y) * p.width + x) * 3;
      text += std::to_string(px[0]) + "," + std::to_string(px[1]) + (x + 1 < p.width ? " " : "");
    }
    text += "\n";
  }
  return text;
}

struct ComposeCase {
  const char* name;
  std::function<void(ConversionOptions&)> set;
  PreviewView view;
  std::string expected;
};

class Compose : public testing::TestWithParam<ComposeCase> {};

TEST_P(Compose, LaysTheViewsOutAsTheOutput) {
  ConversionOptions options;
  GetParam().set(options);
  PreviewViews views;
  views.left = marked(2, 2, 0);
  views.right = marked(2, 2, 100);
  EXPECT_EQ(layoutOf(composePreview(options, views, GetParam().view)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Compose,
    testing::Values(
        ComposeCase{"SideBySide",
                    [](ConversionOptions& o) { o.RadioGroup_Output_Format = kOutputSideBySide; },
                    PreviewView::Output, "0,0 10,0 100,100 110,100\n0,10 10,10 100,110 110,110\n"},
        ComposeCase{"SideBySideReversed",
                    [](ConversionOptions& o) {
                      o.RadioGroup_Output_Format = kOutputSideBySide;
                      o.CheckBox_Reverse_LR = true;
                    },
                    PreviewView::Output, "100,100 110,100 0,0 10,0\n100,110 110,110 0,10 10,10\n"},
        ComposeCase{"OverUnderHalfHeight",
                    [](ConversionOptions& o) {
                      o.RadioGroup_Output_Format = kOutputOverUnder;
                      o.CheckBox_Output_HH = true;
                    },
                    PreviewView::Output, "0,0 10,0\n100,100 110,100\n"},
        ComposeCase{"SideBySideHalfWidthFromSqueezedHeight",
                    [](ConversionOptions& o) {
                      o.RadioGroup_Output_Format = kOutputSideBySide;
                      o.CheckBox_Input_HH = true;
                      o.CheckBox_Output_HW = true;
                    },
                    PreviewView::Output, "0,0 100,100\n0,0 100,100\n0,10 100,110\n0,10 100,110\n"},
        ComposeCase{"MirrorsEachView",
                    [](ConversionOptions& o) {
                      o.RadioGroup_Output_Format = kOutputSideBySide;
                      o.CheckBox_HML = true;
                      o.CheckBox_VMR = true;
                    },
                    PreviewView::Output, "10,0 0,0 100,110 110,110\n10,10 0,10 100,100 110,100\n"},
        ComposeCase{"Mono", [](ConversionOptions& o) { o.RadioGroup_Output_Format = kOutputMono; },
                    PreviewView::Output, "0,0 10,0\n0,10 10,10\n"},
        ComposeCase{"Anaglyph", [](ConversionOptions&) {}, PreviewView::Anaglyph,
                    // red: the left view's brightness, green (and blue): the right view's.
                    "0,100 2,102\n5,105 8,108\n"},
        ComposeCase{"Difference", [](ConversionOptions&) {}, PreviewView::Difference,
                    "100,100 100,100\n100,100 100,100\n"}),
    [](const testing::TestParamInfo<ComposeCase>& info) { return std::string(info.param.name); });

TEST(Compose, SeparateOutputShowsBothViewsWithAGap) {
  ConversionOptions options;
  options.RadioGroup_Output_Format = kOutputSeparate;
  PreviewViews views;
  views.left = marked(40, 2, 0);
  views.right = marked(40, 2, 100);
  const Picture p = composePreview(options, views, PreviewView::Output);
  EXPECT_EQ(p.width, 84);
  EXPECT_EQ(p.height, 2);
}

// The frames of the clips that make an output frame, as the time-shift lines cut them.
TEST(PreviewFrames, TheOffsetCutsTheStartOfOneClip) {
  const struct {
    long long outputFrame;
    int offset;
    long long left;
    long long right;
  } cases[] = {
      {0, 0, 0, 0},    {5, 0, 5, 5},    {0, 7, 0, 7},  {10, 7, 10, 17},
      {0, -30, 30, 0}, {4, -30, 34, 4}, {0, -1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.outputFrame) + " " + std::to_string(c.offset));
    const PreviewFrames frames = previewFrames(c.outputFrame, c.offset);
    EXPECT_EQ(frames.left, c.left);
    EXPECT_EQ(frames.right, c.right);
  }
}

TEST(PreviewFrames, TheOutputHoldsTheFramesOfBothViews) {
  EXPECT_EQ(previewOutputFrames(100, 100, 0), 100);
  EXPECT_EQ(previewOutputFrames(100, 100, 7), 93);
  EXPECT_EQ(previewOutputFrames(100, 100, -7), 93);
  EXPECT_EQ(previewOutputFrames(100, 80, 7), 73);
  EXPECT_EQ(previewOutputFrames(12, 100, -12), 0);
  EXPECT_EQ(previewOutputFrames(12, 100, -20), 0);
}

// How far the views of output frame `frame` of `pair`, shifted by `offset`, differ: the sum of
// the difference view (0: one picture).
long differenceAt(const ConversionOptions& options, const PreviewPair& pair, long long frame,
                  int offset) {
  const PreviewViews views = readPreviewViews(options, pair, frame, offset, 64, 36);
  const Picture d = composePreview(options, views, PreviewView::Difference);
  long total = 0;
  for (std::size_t i = 0; i < d.rgb.size(); i += 3) {
    total += d.rgb[i];
  }
  return total;
}

// Cut from one recording, the right clip of l/r 7 frames ahead, that of l/late 12 frames behind:
// with the offset applied the two views are one picture from the output's first frame on,
// without it they differ.
TEST(PreviewViewsOfAPair, TheOffsetLinesThePicturesUp) {
  test::TempDrives folder;
  const auto root = folder.root();
  test::RecordingRecipe recipe;
  recipe.seconds = 12;
  test::makeRecording(root / "rec.mkv", recipe);
  test::ClipCut left;
  left.start = 100 / 25.0;
  left.seconds = 6;
  left.codecs = {"-c:v", "ffv1", "-c:a", "flac"};
  test::ClipCut right = left;
  right.start = 93 / 25.0;
  test::ClipCut late = left;
  late.start = 112 / 25.0;
  test::cutClips(root / "rec.mkv",
                 {{root / "l.mkv", left}, {root / "r.mkv", right}, {root / "late.mkv", late}});
  ConversionOptions options;
  const PreviewPair pair{(root / "l.mkv").string(), (root / "r.mkv").string()};
  EXPECT_EQ(differenceAt(options, pair, 50, 7), 0);
  EXPECT_EQ(differenceAt(options, pair, 0, 7), 0);
  EXPECT_GT(differenceAt(options, pair, 50, 0), 1000);
  // A negative offset: the output begins with the left clip's frame 12 beside the right one's 0.
  const PreviewPair behind{(root / "l.mkv").string(), (root / "late.mkv").string()};
  EXPECT_EQ(differenceAt(options, behind, 0, -12), 0);
  EXPECT_EQ(differenceAt(options, behind, 100, -12), 0);
  EXPECT_GT(differenceAt(options, behind, 0, 0), 1000);

  // 150 frames a clip: the output holds 150 - 7, and a frame beyond it is its last.
  const PreviewViews last = readPreviewViews(options, pair, 1000, 7, 64, 36);
  EXPECT_EQ(last.outputFrames, 143);
  EXPECT_EQ(last.outputFrame, 142);
  EXPECT_EQ(last.frames.left, 142);
  EXPECT_EQ(last.frames.right, 149);
  EXPECT_EQ(last.frameRate, 25);
  // No frame of the output holds both views.
  EXPECT_THROW(readPreviewViews(options, pair, 0, 150, 64, 36), UserError);
}

// One file holding both views: the offset takes each view from its own frame of the file.
TEST(PreviewViewsOfAPair, TheOffsetShiftsTheViewsOfOneFile) {
  test::TempDrives folder;
  const auto root = folder.root();
  test::RecordingRecipe recipe;
  recipe.seconds = 4;
  test::makeRecording(root / "rec.mkv", recipe);
  test::runFfmpeg({"-i", (root / "rec.mkv").string(), "-filter_complex",
                   "[0:v]split[a][b];[b]trim=start_frame=5,setpts=PTS-STARTPTS[c];[a][c]hstack",
                   "-an", "-c:v", "ffv1", (root / "sbs.mkv").string()});
  ConversionOptions options;
  options.RadioGroup_Input_Format = kInputSideBySide;
  const PreviewPair pair{(root / "sbs.mkv").string(), {}};
  // The right half runs 5 frames ahead of the left: it drops nothing, the left drops 5.
  EXPECT_EQ(differenceAt(options, pair, 10, -5), 0);
  EXPECT_GT(differenceAt(options, pair, 10, 0), 1000);
}

// Pictures cut from one recording, one file each: the left ones from frame 100, numbered from
// 1; the right ones from frame 90, numbered from 1 too.
class PictureSequences : public testing::Test {
protected:
  void SetUp() override {
    test::RecordingRecipe recipe;
    recipe.seconds = 8;
    test::makeRecording(root / "rec.mkv", recipe);
    test::ClipCut left;
    left.start = 100 / 25.0;
    left.seconds = 30 / 25.0;
    left.sound = false;
    left.codecs = {"-c:v", "png"};
    test::ClipCut right = left;
    right.start = 90 / 25.0;
    test::cutClips(root / "rec.mkv", {{root / "l%04d.png", left}, {root / "r%d.png", right}});
  }

  // The left pictures from `first` to `last` at 25 a second.
  MediaSource leftPictures(long long first, long long last) const {
    MediaSource source((root / "l%04d.png").string());
    source.sequence = {first, last, 25};
    return source;
  }
  // The left picture numbered `number`, read as a file of its own.
  Picture leftPicture(int number) const {
    char name[32];
    std::snprintf(name, sizeof name, "l%04d.png", number);
    return readPicture((root / name).string(), 0, 64, 36).value();
  }

  test::TempDrives folder;
  std::filesystem::path root = folder.root();
};

TEST_F(PictureSequences, ThePreviewReadsFromTheFirstPictureToTheLast) {
  const MediaSource pictures = leftPictures(5, 20);
  const MediaFacts facts = probeMedia(pictures);
  EXPECT_TRUE(facts.hasPictures);
  EXPECT_FALSE(facts.hasSound);
  EXPECT_EQ(facts.frameRate, 25);
  EXPECT_DOUBLE_EQ(facts.duration, 16 / 25.0);
  EXPECT_EQ(readPicture(pictures, 0, 64, 36)->rgb, leftPicture(5).rgb);
  EXPECT_EQ(readPicture(pictures, 10 / 25.0, 64, 36)->rgb, leftPicture(15).rgb);
  // Beyond the end: the last picture of the sequence, not the last file there is.
  EXPECT_EQ(readPicture(pictures, 5.0, 64, 36)->rgb, leftPicture(20).rgb);
  EXPECT_NE(leftPicture(20).rgb, leftPicture(30).rgb);
}

TEST_F(PictureSequences, TheOffsetCountsPicturesFromTheFirst) {
  // The right pictures from their fourth start at frame 93 of the recording, 7 before the left.
  MediaSource right((root / "r%d.png").string());
  right.sequence = {4, 30, 25};
  const PreviewPair pair{leftPictures(1, 30), right};
  ConversionOptions options;
  options.RadioGroup_Import_Options = kImportPictures;
  EXPECT_EQ(differenceAt(options, pair, 10, 7), 0);
  EXPECT_GT(differenceAt(options, pair, 10, 0), 1000);
  EXPECT_GT(differenceAt(options, pair, 10, 10), 1000);
}

TEST_F(PictureSequences, AMissingPictureIsNamed) {
  std::filesystem::remove(root / "l0012.png");
  const std::string pattern = (root / "l%04d.png").string();
  try {
    readMotion(leftPictures(5, 20), 10);
    FAIL() << "no error";
  } catch (const UserError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("\"" + (root / "l0012.png").string() +
                                              "\", picture 12 of \"" + pattern +
                                              "\", cannot be read: ",
                                          0),
              0U)
        << e.what();
  }
  try {
    probeMedia(leftPictures(31, 40));
    FAIL() << "no error";
  } catch (const UserError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(
                  "\"" + pattern + "\" (pictures 31 to 40) cannot be opened: ", 0),
              0U)
        << e.what();
  }
}

TEST(PreviewViewsOfAPair, SideBySideInputIsCutInTwo) {
  test::TempDrives folder;
  const auto root = folder.root();
  // Left half dark, right half light.
  test::runFfmpeg({"-f", "lavfi", "-i", "color=c=black:s=32x16:d=1:r=25", "-f", "lavfi", "-i",
                   "color=c=white:s=32x16:d=1:r=25", "-filter_complex", "[0][1]hstack", "-c:v",
                   "ffv1", (root / "sbs.mkv").string()});
  ConversionOptions options;
  options.RadioGroup_Input_Format = kInputSideBySide;
  const PreviewViews views =
      readPreviewViews(options, {(root / "sbs.mkv").string(), {}}, 0, 0, 32, 16);
  EXPECT_EQ(views.left.width, 32);
  EXPECT_LT(views.left.rgb[0], 30);
  EXPECT_GT(views.right.rgb[0], 220);
}

} // namespace
} // namespace qm::analysis
