#include "analysis/offsetfinder.h"

#include "platform/error.h"
#include "support/testclips.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

// The hostile clips below use what only a POSIX system has: pipes, devices, names with a colon
// and the process's peak memory.
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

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
  double seconds = 22; // the length of both clips
};

std::ostream& operator<<(std::ostream& os, const KnownOffset& c) {
  return os << c.frameRate << " fps, " << c.shift << " frames, " << c.left->name << " / "
            << c.right->name << (c.sound ? "" : ", no sound") << ", " << c.seconds << " s";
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
  left.seconds = c.seconds;
  ClipCut right;
  right.seconds = c.seconds;
  right.start = left.start - c.shift / c.rate;
  right.codecs = c.right->codecs;
  right.gain = c.rightGain;
  right.sound = c.sound;
  const auto leftClip = clip(std::string("left") + c.left->extension);
  const auto rightClip = clip(std::string("right") + c.right->extension);
  test::cutClips(recording(c.frameRate), {{leftClip, left}, {rightClip, right}});

  const OffsetFinding finding = findOffset(leftClip.string(), rightClip.string());
  EXPECT_TRUE(finding.found) << finding.frames << ", confidence " << finding.confidence;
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
                    KnownOffset{"50", 50, 161, 161, &kAviPcm, &kMovAac, 1.0, false},
                    // Clips of 15 seconds, 10 seconds apart: 5 seconds of overlap, a third of
                    // either clip.
                    KnownOffset{"25", 25, 250, 250, &kMp4Aac, &kMkvFlac, 1.0, true, 15},
                    KnownOffset{"25", 25, -250, -250, &kMkvFlac, &kAviPcm, 0.5, true, 15}));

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

// The search reaches further on short clips than before, but not into a match of clips that
// have nothing in common.
TEST_F(Recordings, ShortClipsWithNoCommonContentAreNotFound) {
  for (const bool sound : {true, false}) {
    ClipCut cut;
    cut.start = 5;
    cut.seconds = 15;
    cut.sound = sound;
    cut.codecs = kMkvFlac.codecs;
    test::cutClips(recording("25"), {{clip("a.mkv"), cut}});
    test::cutClips(recording("25", 2), {{clip("b.mkv"), cut}});
    const OffsetFinding finding = findOffset(clip("a.mkv").string(), clip("b.mkv").string());
    EXPECT_FALSE(finding.found) << sound << " " << finding.frames << " " << finding.confidence;
  }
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

#ifndef _WIN32
// Clips a hostile user or a broken camera hands over, each made here from the recording: the
// search finds the offset the clips were cut at, or stops with a message naming the file.
struct HostilePair {
  MediaSource left;
  MediaSource right;
  std::string error; // a part of the message expected; empty: the offset is expected
};

class HostileClips;
using HostileSetUp = HostilePair (*)();

struct HostileCase {
  const char* name;
  HostileSetUp setUp;
  int expected; // the offset, when no error is expected
};

std::ostream& operator<<(std::ostream& os, const HostileCase& c) {
  return os << c.name;
}

class HostileClips : public Recordings, public testing::WithParamInterface<HostileCase> {
public:
  using Recordings::clip;
  using Recordings::recording;

  // A clip of the 25 fps recording joined from parts of MPEG transport stream, one after the
  // other as `cat` joins them, each part with its own sound codec arguments; from `start` frames
  // into the recording.
  static std::filesystem::path joined(const std::string& name, double start,
                                      const std::vector<std::vector<std::string>>& sounds) {
    const auto file = clip(name);
    std::ofstream out(file, std::ios::binary);
    double at = start / 25;
    for (std::size_t i = 0; i < sounds.size(); ++i) {
      ClipCut part;
      part.start = at;
      part.seconds = 6;
      part.codecs = {"-c:v", "mpeg2video", "-q:v", "4"};
      part.codecs.insert(part.codecs.end(), sounds[i].begin(), sounds[i].end());
      const auto partFile = clip(name + "." + std::to_string(i) + ".ts");
      test::cutClips(recording("25"), {{partFile, part}});
      std::ifstream in(partFile, std::ios::binary);
      out << in.rdbuf();
      at += part.seconds;
    }
    return file;
  }

  // Two PNG sequences of 390 pictures, the right camera 10 frames after the left one.
  static std::pair<MediaSource, MediaSource> sequences() {
    std::filesystem::create_directories(clip("l"));
    std::filesystem::create_directories(clip("r"));
    ClipCut left;
    left.start = 300 / 25.0;
    left.seconds = 390 / 25.0;
    left.sound = false;
    left.codecs = {"-c:v", "png"};
    ClipCut right = left;
    right.start = left.start + 10 / 25.0;
    test::cutClips(recording("25"),
                   {{clip("l") / "l%04d.png", left}, {clip("r") / "r%04d.png", right}});
    MediaSource l((clip("l") / "l%04d.png").string());
    l.sequence = MediaSource::Sequence{1, 390, 25};
    MediaSource r((clip("r") / "r%04d.png").string());
    r.sequence = MediaSource::Sequence{1, 390, 25};
    return {l, r};
  }

  // A clip of the recording, 22 seconds from `start` frames, in Matroska.
  static std::filesystem::path plain(const std::filesystem::path& file, double start) {
    ClipCut cut;
    cut.start = start / 25;
    cut.codecs = kMkvFlac.codecs;
    cut.codecs.insert(cut.codecs.end(), {"-f", "matroska"});
    test::cutClips(recording("25"), {{file, cut}});
    return file;
  }

  // A PNG of a few bytes whose header says it is `width` x `height` pixels.
  static std::filesystem::path claimedPng(const std::string& name, std::uint32_t width,
                                          std::uint32_t height) {
    const auto crc = [](const std::string& bytes) {
      std::uint32_t c = 0xffffffffU;
      for (const unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) {
          c = (c >> 1) ^ (0xedb88320U & (0U - (c & 1U)));
        }
      }
      return c ^ 0xffffffffU;
    };
    const auto be32 = [](std::uint32_t v) {
      return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                         static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    const auto chunk = [&](const std::string& type, const std::string& data) {
      return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc(type + data));
    };
    // 8-bit RGB, and a compressed stream of a few bytes that holds next to nothing.
    const std::string header = be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5);
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
                            chunk("IDAT", std::string("\x78\x9c\x63\x00\x00", 5)) +
                            chunk("IEND", "");
    const auto file = clip(name);
    std::ofstream(file, std::ios::binary) << png;
    return file;
  }
};

// Sound that drops from two channels to one and back (a broadcast, or parts joined by `cat`).
HostilePair soundDropsChannels() {
  const std::vector<std::string> stereo{"-c:a", "mp2", "-ac", "2", "-ar", "48000"};
  const std::vector<std::string> mono{"-c:a", "mp2", "-ac", "1", "-ar", "48000"};
  return {HostileClips::joined("l.ts", 300, {stereo, mono, stereo}).string(),
          HostileClips::joined("r.ts", 260, {stereo, mono, stereo}).string(), ""};
}

// 5.1 sound at 48 kHz, then stereo at 44.1 kHz.
HostilePair soundChangesLayoutAndRate() {
  const std::vector<std::string> surround{"-c:a", "ac3", "-ac", "6", "-ar", "48000"};
  const std::vector<std::string> stereo{"-c:a", "ac3", "-ac", "2", "-ar", "44100"};
  return {HostileClips::joined("l.ts", 300, {surround, stereo, stereo}).string(),
          HostileClips::joined("r.ts", 260, {stereo, surround, stereo}).string(), ""};
}

// Three pictures of the right camera cut short, as a full card writes them.
HostilePair truncatedPictures() {
  auto [left, right] = HostileClips::sequences();
  for (const char* name : {"r0030.png", "r0031.png", "r0095.png"}) {
    std::filesystem::resize_file(HostileClips::clip("r") / name, 60);
  }
  return {left, right, ""};
}

// A picture of the right camera gone while the left one is read.
HostilePair missingRightPicture() {
  auto [left, right] = HostileClips::sequences();
  std::filesystem::remove(HostileClips::clip("r") / "r0200.png");
  return {left, right,
          "\"" + (HostileClips::clip("r") / "r0200.png").string() + "\", picture 200 of \"" +
              right.path + "\", cannot be read: "};
}

HostilePair leftIsAPipe() {
  const auto pipe = HostileClips::clip("pipe_L.mp4");
  if (::mkfifo(pipe.c_str(), 0600) != 0) {
    throw std::runtime_error("cannot make a pipe");
  }
  return {pipe.string(), HostileClips::plain(HostileClips::clip("r.mkv"), 300).string(),
          "Cannot open file \"" + pipe.string() +
              "\". It is a pipe, not a file: reading it could wait for ever."};
}

HostilePair rightIsADevice() {
  return {HostileClips::plain(HostileClips::clip("l.mkv"), 300).string(), std::string("/dev/zero"),
          "Cannot open file \"/dev/zero\". It is a device, not a file: reading it might never "
          "end."};
}

HostilePair rightIsAFolder() {
  const auto folder = HostileClips::clip("folder_R.mkv");
  std::filesystem::create_directories(folder);
  return {HostileClips::plain(HostileClips::clip("l.mkv"), 300).string(), folder.string(),
          "Cannot open file \"" + folder.string() + "\". "};
}

// Pictures of a few bytes whose headers claim 16000 x 16000 pixels, as files and as a sequence.
HostilePair claimedHugePictures() {
  return {HostileClips::claimedPng("huge_L.png", 16000, 16000).string(),
          HostileClips::claimedPng("huge_R.png", 16000, 16000).string(),
          "\"" + HostileClips::clip("huge_L.png").string() +
              "\" holds no picture that can be decoded (a picture above 8192 x 8192 pixels is not "
              "decoded): "};
}

HostilePair claimedHugeSequence() {
  std::filesystem::create_directories(HostileClips::clip("h"));
  for (int i = 1; i <= 20; ++i) {
    HostileClips::claimedPng("h/h" + std::to_string(i) + ".png", 16000, 16000);
  }
  MediaSource left((HostileClips::clip("h") / "h%d.png").string());
  left.sequence = MediaSource::Sequence{1, 20, 25};
  return {left, left,
          "\"" + (HostileClips::clip("h") / "h1.png").string() + "\", picture 1 of \"" + left.path +
              "\" and 19 more of the first 20 pictures cannot be decoded, too many to find an "
              "offset from (a picture above 8192 x 8192 pixels is not decoded): "};
}

// Names that FFmpeg would read as URLs: "12:30 beach_L.mkv" (protocol "12"), "pipe:0" (the
// standard input), given relative to the working folder.
HostilePair namesThatLookLikeUrls() {
  HostileClips::plain(HostileClips::clip("12:30 beach_L.mkv"), 300);
  HostileClips::plain(HostileClips::clip("pipe:0"), 280);
  std::filesystem::current_path(HostileClips::clip(""));
  return {std::string("12:30 beach_L.mkv"), std::string("pipe:0"), ""};
}

TEST_P(HostileClips, AreFoundOrNamed) {
  const HostileCase c = GetParam();
  const auto folder = std::filesystem::current_path();
  // A read of the standard input would wait for the terminal.
  ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
  const HostilePair pair = c.setUp();
  const auto started = std::chrono::steady_clock::now();
  try {
    const OffsetFinding finding = findOffset(pair.left, pair.right);
    EXPECT_TRUE(pair.error.empty()) << "no error";
    EXPECT_TRUE(finding.found) << finding.frames << " " << finding.confidence;
    EXPECT_EQ(finding.frames, c.expected);
  } catch (const UserError& e) {
    EXPECT_FALSE(pair.error.empty()) << e.what();
    EXPECT_NE(std::string(e.what()).find(pair.error), std::string::npos) << e.what();
  }
  std::filesystem::current_path(folder);
  // Nothing a header claims makes the search take long or take much memory.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss, 600L * 1024) << "kB at most";
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileClips,
    testing::Values(HostileCase{"SoundDropsChannels", &soundDropsChannels, 40},
                    HostileCase{"SoundChangesLayoutAndRate", &soundChangesLayoutAndRate, 40},
                    HostileCase{"TruncatedPictures", &truncatedPictures, -10},
                    HostileCase{"MissingRightPicture", &missingRightPicture, 0},
                    HostileCase{"LeftIsAPipe", &leftIsAPipe, 0},
                    HostileCase{"RightIsADevice", &rightIsADevice, 0},
                    HostileCase{"RightIsAFolder", &rightIsAFolder, 0},
                    HostileCase{"ClaimedHugePictures", &claimedHugePictures, 0},
                    HostileCase{"ClaimedHugeSequence", &claimedHugeSequence, 0},
                    HostileCase{"NamesThatLookLikeUrls", &namesThatLookLikeUrls, 20}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

#endif

} // namespace
} // namespace qm::analysis
