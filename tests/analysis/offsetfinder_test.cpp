#include "analysis/offsetfinder.h"

#include "platform/error.h"
#include "support/testclips.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>

namespace qm::analysis {
namespace {

using test::ClipCut;

// A container and codecs, as one camera or one editor writes them.
struct Format {
  const char* name;
  const char* extension;
  std::vector<std::string> codecs;
};

const Format kMp4Aac{"mp4-aac48k",
                     ".mp4",
                     {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a",
                      "aac", "-ar", "48000"}};
const Format kAviPcm{
    "avi-pcm44k", ".avi", {"-c:v", "mpeg4", "-q:v", "4", "-c:a", "pcm_s16le", "-ar", "44100"}};
const Format kMkvFlac{
    "mkv-flac32k", ".mkv", {"-c:v", "mpeg4", "-q:v", "4", "-c:a", "flac", "-ar", "32000"}};
const Format kMovAac{
    "mov-aac44k", ".mov", {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-c:a", "aac", "-ar", "44100"}};

// The recordings the cases cut their clips from, each made once for the suite when first
// asked for (CTest runs every case in a process of its own).
class Recordings : public testing::Test {
protected:
  static void SetUpTestSuite() { s_folder = std::make_unique<test::TempDrives>(); }
  static void TearDownTestSuite() { s_folder.reset(); }

  // The recording at `rate`; `seed` 2 makes another one, with nothing in common.
  static std::filesystem::path recording(const std::string& rate, int seed = 1) {
    const auto file = s_folder->root() / ("rec-" + std::to_string(std::hash<std::string>{}(rate)) +
                                          "-" + std::to_string(seed) + ".mkv");
    if (!std::filesystem::exists(file)) {
      test::RecordingRecipe recipe;
      recipe.frameRate = rate;
      recipe.seed = seed;
      test::makeRecording(file, recipe);
    }
    return file;
  }
  static std::filesystem::path clip(const std::string& name) { return s_folder->root() / name; }

  static std::unique_ptr<test::TempDrives> s_folder;
};
std::unique_ptr<test::TempDrives> Recordings::s_folder;

struct KnownOffset {
  const char* frameRate;
  double rate;
  double shift; // frames the right camera started before the left one (may be a fraction)
  int expected;
  const Format* left;
  const Format* right;
  double rightGain;
  bool sound;
};

std::ostream& operator<<(std::ostream& os, const KnownOffset& c) {
  return os << c.frameRate << " fps, " << c.shift << " frames, " << c.left->name << " / "
            << c.right->name << (c.sound ? "" : ", no sound");
}

class KnownOffsets : public Recordings, public testing::WithParamInterface<KnownOffset> {};

TEST_P(KnownOffsets, AreFoundExactly) {
  const KnownOffset c = GetParam();
  // The left camera's clip starts 300 frames into the recording; the right one `shift` frames
  // earlier.
  ClipCut left;
  left.start = 300 / c.rate;
  left.codecs = c.left->codecs;
  left.sound = c.sound;
  ClipCut right;
  right.start = left.start - c.shift / c.rate;
  right.codecs = c.right->codecs;
  right.gain = c.rightGain;
  right.sound = c.sound;
  const auto leftClip = clip(std::string("left") + c.left->extension);
  const auto rightClip = clip(std::string("right") + c.right->extension);
  test::cutClips(recording(c.frameRate), {{leftClip, left}, {rightClip, right}});

  const OffsetFinding finding = findOffset(leftClip.string(), rightClip.string());
  EXPECT_TRUE(finding.found);
  EXPECT_EQ(finding.frames, c.expected);
  EXPECT_EQ(finding.method, c.sound ? OffsetMethod::Sound : OffsetMethod::Motion);
  EXPECT_GE(finding.confidence, 2.0);
  EXPECT_NEAR(finding.frameRate, c.rate, 1e-6) << leftClip;
}

constexpr double kNtsc = 30000.0 / 1001.0;
INSTANTIATE_TEST_SUITE_P(
    Table, KnownOffsets,
    testing::Values(KnownOffset{"25", 25, 250, 250, &kMp4Aac, &kAviPcm, 0.3, true},
                    KnownOffset{"25", 25, -250, -250, &kAviPcm, &kMp4Aac, 2.0, true},
                    KnownOffset{"25", 25, 0, 0, &kMkvFlac, &kMovAac, 0.5, true},
                    KnownOffset{"25", 25, 12.3, 12, &kMovAac, &kMkvFlac, 1.0, true},
                    KnownOffset{"30000/1001", kNtsc, 137, 137, &kMovAac, &kMkvFlac, 0.4, true},
                    KnownOffset{"30000/1001", kNtsc, -250, -250, &kMp4Aac, &kMkvFlac, 1.0, true},
                    KnownOffset{"30000/1001", kNtsc, 250, 250, &kMkvFlac, &kMp4Aac, 0.7, true},
                    KnownOffset{"50", 50, -250, -250, &kMkvFlac, &kAviPcm, 1.0, true},
                    KnownOffset{"50", 50, 250, 250, &kMovAac, &kMp4Aac, 0.25, true},
                    KnownOffset{"50", 50, -1, -1, &kMp4Aac, &kMovAac, 1.0, true},
                    KnownOffset{"50", 50, -40.3, -40, &kAviPcm, &kMkvFlac, 1.0, true},
                    KnownOffset{"25", 25, -73, -73, &kMp4Aac, &kMkvFlac, 1.0, false},
                    KnownOffset{"50", 50, 161, 161, &kAviPcm, &kMovAac, 1.0, false}));

// Two cameras that wrote pictures, one file each, numbered as they chose; the pair uses the
// left camera's pictures from a later one than its first, as a user who cuts its start off.
struct KnownSequenceOffset {
  const char* frameRate;
  double rate;
  int shift;            // frames the right camera started before the left one
  long long leftSkip;   // pictures of the left camera before the pair's first
  const char* leftKind; // the pictures' file type
  const char* rightKind;
  int expected;
};

std::ostream& operator<<(std::ostream& os, const KnownSequenceOffset& c) {
  return os << c.frameRate << " fps, " << c.shift << " frames, " << c.leftSkip << " skipped, "
            << c.leftKind << " / " << c.rightKind;
}

class KnownSequenceOffsets : public Recordings,
                             public testing::WithParamInterface<KnownSequenceOffset> {};

TEST_P(KnownSequenceOffsets, CountPicturesFromTheFirstOfEachSequence) {
  const KnownSequenceOffset c = GetParam();
  const auto pictures = [](const char* kind, const char* firstNumber) {
    std::vector<std::string> codecs{"-start_number", firstNumber};
    if (std::string(kind) == "jpg") {
      codecs.insert(codecs.end(), {"-q:v", "2"});
    }
    return codecs;
  };
  ClipCut left;
  left.start = 300 / c.rate;
  left.sound = false;
  left.codecs = pictures(c.leftKind, "1");
  ClipCut right = left;
  right.start = left.start - c.shift / c.rate;
  right.codecs = pictures(c.rightKind, "7");
  std::filesystem::create_directories(clip("l"));
  std::filesystem::create_directories(clip("r"));
  const auto leftPattern = clip("l") / (std::string("l%04d.") + c.leftKind);
  const auto rightPattern = clip("r") / (std::string("r%d.") + c.rightKind);
  test::cutClips(recording(c.frameRate), {{leftPattern, left}, {rightPattern, right}});

  const double pictureCount = left.seconds * c.rate;
  MediaSource leftPictures(leftPattern.string());
  // The last pictures are left out too: the search reads no further than the last.
  leftPictures.sequence = {1 + c.leftSkip, static_cast<long long>(pictureCount) - 20, c.rate};
  MediaSource rightPictures(rightPattern.string());
  rightPictures.sequence = {7, 6 + static_cast<long long>(pictureCount), c.rate};
  const OffsetFinding finding = findOffset(leftPictures, rightPictures);
  EXPECT_TRUE(finding.found);
  EXPECT_EQ(finding.frames, c.expected);
  EXPECT_EQ(finding.method, OffsetMethod::Motion);
  EXPECT_GE(finding.confidence, 2.0);
  EXPECT_DOUBLE_EQ(finding.frameRate, c.rate);
}

INSTANTIATE_TEST_SUITE_P(Table, KnownSequenceOffsets,
                         testing::Values(KnownSequenceOffset{"25", 25, 40, 20, "png", "jpg", 60},
                                         KnownSequenceOffset{"50", 50, -90, 0, "jpg", "png", -90},
                                         KnownSequenceOffset{"25", 25, -30, 45, "png", "png", 15}));

TEST_F(Recordings, NoCommonContentIsNotFound) {
  ClipCut cut;
  cut.start = 5;
  cut.codecs = kMkvFlac.codecs;
  test::cutClips(recording("25"), {{clip("a.mkv"), cut}});
  test::cutClips(recording("25", 2), {{clip("b.mkv"), cut}});
  const OffsetFinding finding = findOffset(clip("a.mkv").string(), clip("b.mkv").string());
  EXPECT_FALSE(finding.found);
  EXPECT_LT(finding.confidence, 2.0);
}

TEST_F(Recordings, ProgressRisesAndACancelStopsTheSearch) {
  ClipCut cut;
  cut.start = 3;
  cut.codecs = kMkvFlac.codecs;
  test::cutClips(recording("25"), {{clip("p.mkv"), cut}});
  const std::string file = clip("p.mkv").string();
  OffsetSearch search;
  std::vector<double> seen;
  search.progress = [&seen](double done) {
    seen.push_back(done);
    return true;
  };
  EXPECT_TRUE(findOffset(file, file, search).found);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 1.0);

  search.progress = [](double) { return false; };
  EXPECT_THROW(findOffset(file, file, search), AnalysisCancelled);
}

TEST_F(Recordings, AFileThatCannotBeReadIsNamed) {
  const std::string missing = clip("missing.mp4").string();
  try {
    findOffset(missing, missing);
    FAIL() << "no error";
  } catch (const UserError& e) {
    EXPECT_NE(std::string(e.what()).find("\"" + missing + "\" cannot be opened"), std::string::npos)
        << e.what();
  }
}

TEST_F(Recordings, ALeftFileWithoutPicturesHasNoFrameRate) {
  test::runFfmpeg({"-i", recording("25").string(), "-t", "3", "-vn", "-c:a", "pcm_s16le",
                   clip("sound.wav").string()});
  const std::string sound = clip("sound.wav").string();
  try {
    findOffset(sound, recording("25").string());
    FAIL() << "no error";
  } catch (const UserError& e) {
    EXPECT_EQ(std::string(e.what()),
              "\"" + sound + "\" has no pictures with a frame rate to count an offset in.");
  }
}

} // namespace
} // namespace qm::analysis
