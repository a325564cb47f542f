/*
 * These tests check how the offset between the left and right clips of each pair is found, given
 * and applied, through the `convert` and `offset` commands run in-process. A suite fixture makes
 * two recordings once and cuts clips from them at known frame positions, so each expected offset
 * is known. Before each test, a fresh drive is built and the clips are copied into its `C:\v`.
 * Each test then checks the exit status, the printed script paths and messages, and the AviSynth
 * scripts written. Failing runs are also checked to leave every file as it was.
 */
#include "clirun.h"
#include "support/testclips.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace qm {
namespace {

using test::CliResult;
using test::crlf;

// Video and sound codecs for every cut clip, so each clip keeps a sound track for the sound
// search.
const std::vector<std::string> kClipCodecs{"-c:v", "mpeg4", "-c:a", "flac"};

// Two pairs cut from one recording, the right camera of the first started 7 frames before its
// left one, that of the second 12 frames after; and a right clip of another recording.
class CliOffset : public testing::Test {
protected:
  // Runs once for the whole suite, because encoding the recordings and clips is slow; each test
  // copies from them in `SetUp`.
  static void SetUpTestSuite() {
    s_recordings = std::make_unique<test::TempDrives>();
    const auto root = s_recordings->root();
    test::RecordingRecipe recipe;
    recipe.seconds = 30;
    test::makeRecording(root / "rec.mkv", recipe);
    // A different seed makes `other.mkv` unlike `rec.mkv`, so no clip from it matches a clip from
    // `rec.mkv`.
    recipe.seed = 2;
    test::makeRecording(root / "other.mkv", recipe);
    // Converts a start frame to seconds at 25 frames a second, e.g. cut(93) starts at 3.72 s;
    // every clip is 14 s long.
    const auto cut = [](double startFrame) {
      test::ClipCut clip;
      clip.start = startFrame / 25;
      clip.seconds = 14;
      clip.codecs = kClipCodecs;
      return clip;
    };
    // a_R starts at frame 93, 7 frames before a_L at 100, which gives offset 7; b_R starts at 162,
    // 12 frames after b_L at 150, which gives offset -12.
    test::cutClips(root / "rec.mkv", {{root / "a_L.mkv", cut(100)},
                                      {root / "a_R.mkv", cut(93)},
                                      {root / "b_L.mkv", cut(150)},
                                      {root / "b_R.mkv", cut(162)}});
    // c_R has the same start frame as b_L but comes from the other recording, so pairing them has
    // no true offset.
    test::cutClips(root / "other.mkv", {{root / "c_R.mkv", cut(150)}});
  }
  // Deletes the shared recordings' drive once every test in the suite has run.
  static void TearDownTestSuite() { s_recordings.reset(); }

  // Gives each test its own copies under the host folder that `convert` maps to `C:`, so files a
  // test writes never reach another test.
  void SetUp() override {
    temp.makeFolder("C:\\v");
    for (const char* name : {"a_L.mkv", "a_R.mkv", "b_L.mkv", "b_R.mkv", "c_R.mkv"}) {
      std::filesystem::copy_file(s_recordings->root() / name, temp.root() / "c" / "v" / name);
    }
  }

  // Prepends the command and maps drive `C:` to the test's host folder, so Windows-style paths
  // such as `C:\v\a_L.mkv` resolve. `--no-launch` comes before the test's own arguments.
  CliResult convert(std::vector<std::string> args) {
    args.insert(args.begin(),
                {"convert", "--no-launch", "--drive", "C:=" + (temp.root() / "c").string()});
    return test::runQuillmereCli(std::move(args));
  }

  // The `offset` command is given host paths, not `C:` paths, so those tests build them here.
  std::string host(const std::string& name) const {
    return (temp.root() / "c" / "v" / name).string();
  }

  static std::unique_ptr<test::TempDrives> s_recordings;
  test::TempDrives temp;
};
// The static member needs this out-of-class definition; it stays empty between suites.
std::unique_ptr<test::TempDrives> CliOffset::s_recordings;

// The scripts should show how each offset is applied. Offset 7 drops the first 7 frames of the
// right clip, and Trim(0,f-8) keeps frames 0 to f-8 of the left, cutting its last 7. Offset -12
// does the reverse on the other pair, with 12 frames.
TEST_F(CliOffset, AutoWritesEachPairsOwnTimeShiftLines) {
  const auto result = convert({"--offset", "auto", "--left", "C:\\v\\a_L.mkv", "C:\\v\\b_L.mkv",
                               "--right", "C:\\v\\a_R.mkv", "C:\\v\\b_R.mkv"});
  ASSERT_EQ(result.status, 0) << result.err;
  // One script is written per clip, listed pair by pair, left before right.
  EXPECT_EQ(result.out, "C:\\v\\a_L.avs\nC:\\v\\a_R.avs\nC:\\v\\b_L.avs\nC:\\v\\b_R.avs\n");
  EXPECT_EQ(temp.read("C:\\v\\a_L.avs"), crlf("AVISource(\"a_L.mkv\")\n"
                                              "f = Framecount()\n"
                                              "Trim(0,f-8)\n"));
  EXPECT_EQ(temp.read("C:\\v\\a_R.avs"), crlf("AVISource(\"a_R.mkv\")\n"
                                              "Trim(7,0)\n"));
  EXPECT_EQ(temp.read("C:\\v\\b_L.avs"), crlf("AVISource(\"b_L.mkv\")\n"
                                              "Trim(12,0)\n"));
  EXPECT_EQ(temp.read("C:\\v\\b_R.avs"), crlf("AVISource(\"b_R.mkv\")\n"
                                              "g = Framecount()\n"
                                              "Trim(0,g-13)\n"));
  // rfind at position 0 returns 0 only when err begins with this text, so pair 1's line must come
  // first. The confidence value is left unchecked.
  EXPECT_EQ(result.err.rfind("Pair 1: offset 7 (sound, confidence ", 0), 0U) << result.err;
  EXPECT_NE(result.err.find("\nPair 2: offset -12 (sound, confidence "), std::string::npos)
      << result.err;
}

// Pictures imported one file each: the left camera's from frame 100 of the recording, of which
// the pair takes the fifth to the 300th; the right camera's from frame 90, numbered from 7.
TEST_F(CliOffset, AutoFindsTheOffsetOfPictureSequences) {
  // Separate folders for each camera's numbered pictures.
  temp.makeFolder("C:\\p\\l");
  temp.makeFolder("C:\\p\\r");
  test::ClipCut left;
  left.start = 100 / 25.0;
  left.seconds = 14;
  // The pictures have no sound, so the search must use motion, as the last check expects.
  left.sound = false;
  left.codecs = {"-c:v", "png"};
  test::ClipCut right = left;
  right.start = 90 / 25.0;
  right.codecs = {"-c:v", "png", "-start_number", "7"};
  // Left pictures are numbered from 1, so l0005 is frame 104 of the recording. Right pictures
  // start at frame 90, numbered from 7, so r356 is frame 439. The offset is therefore 104 - 90 =
  // 14.
  test::cutClips(s_recordings->root() / "rec.mkv", {{temp.host("C:\\p\\l") / "l%04d.png", left},
                                                    {temp.host("C:\\p\\r") / "r%d.png", right}});
  const auto result = convert({"--set", "Input.Import Options=2", "--offset", "auto", "--left",
                               "C:\\p\\l\\l0005.png", "C:\\p\\l\\l0300.png", "--right",
                               "C:\\p\\r\\r7.png", "C:\\p\\r\\r356.png"});
  ASSERT_EQ(result.status, 0) << result.err;
  // Both scripts are named after the first left picture and placed in the folder of their own
  // view.
  EXPECT_EQ(result.out, "C:\\p\\l\\l0005_L.avs\nC:\\p\\r\\l0005_R.avs\n");
  // The first and last picture numbers given become ImageSource's range, at the default rate of
  // 25. The right script's range starts at 7, its own numbering.
  EXPECT_EQ(temp.read("C:\\p\\l\\l0005_L.avs"),
            crlf("ImageSource(\"C:\\p\\l\\l%04d.png\", 5 , 300 , 25)\n"
                 "f = Framecount()\n"
                 "Trim(0,f-15)\n"));
  EXPECT_EQ(temp.read("C:\\p\\r\\l0005_R.avs"),
            crlf("ImageSource(\"C:\\p\\r\\r%d.png\", 7 , 356 , 25)\n"
                 "Trim(14,0)\n"));
  EXPECT_EQ(result.err.rfind("Pair 1: offset 14 (motion, confidence ", 0), 0U) << result.err;
}

// The offset of pictures counts in their frame rate: one that is no decimal number stops the run
// before any file (AviSynth would read "30000/1001" as whole numbers divided: 29).
TEST_F(CliOffset, PicturesNeedADecimalFrameRate) {
  // Empty files are enough here, since the expected error concerns only the frame rate.
  for (const char* name : {"C:\\p\\l1.png", "C:\\p\\l9.png", "C:\\p\\r1.png", "C:\\p\\r9.png"}) {
    temp.put(name, "");
  }
  // A snapshot of every file, compared afterwards to show that the failed run wrote nothing.
  const auto before = temp.allFiles();
  const auto result = convert({"--set", "Input.Import Options=2", "--picture-fr", "30000/1001",
                               "--offset", "auto", "--left", "C:\\p\\l1.png", "C:\\p\\l9.png",
                               "--right", "C:\\p\\r1.png", "C:\\p\\r9.png"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "The frame rate of imported pictures, '30000/1001', is no decimal number "
                        "above 0 (such as 25 or 23.976): the pictures' offset and preview are "
                        "counted in it.\n");
  EXPECT_EQ(temp.allFiles(), before);
}

// Pair 2 matches b_L with c_R from the other recording, so neither search finds its offset.
TEST_F(CliOffset, APairNotFoundStopsTheRunBeforeAnyFileUnlessThereIsAFallback) {
  const std::vector<std::string> pairs{"--left",  "C:\\v\\a_L.mkv", "C:\\v\\b_L.mkv",
                                       "--right", "C:\\v\\a_R.mkv", "C:\\v\\c_R.mkv"};
  std::vector<std::string> args{"--offset", "auto"};
  args.insert(args.end(), pairs.begin(), pairs.end());
  // The snapshot proves that a pair found earlier (pair 1) is not written either when a later pair
  // fails.
  const auto before = temp.allFiles();
  const auto stopped = convert(args);
  EXPECT_EQ(stopped.status, 1);
  EXPECT_EQ(stopped.out, "");
  // Each method tried, why it failed and what to do.
  const std::string stop = "--offset auto: the offset of pair 2 (\"C:\\v\\b_L.mkv\" and "
                           "\"C:\\v\\c_R.mkv\") was not found. Tried the sound: no clear peak, no "
                           "shift matches clearly better than the others (confidence ";
  const std::string remedy =
      "); then the motion of the pictures: no clear peak, no shift matches clearly better than "
      "the others (confidence 1.4). Nothing was written. Give --offset-fallback N to use N where "
      "no offset is found, or give --offset a number. A clap (or a flash) at the start of both "
      "clips gives the search a clear peak.\n";
  EXPECT_NE(stopped.err.find("\n" + stop), std::string::npos) << stopped.err;
  // err must end with this text, from the motion result to the advice.
  EXPECT_EQ(stopped.err.substr(stopped.err.size() - remedy.size()), remedy);
  EXPECT_EQ(temp.allFiles(), before);

  // Inserted at index 2, just after "--offset auto".
  args.insert(args.begin() + 2, {"--offset-fallback", "-2"});
  const auto fallback = convert(args);
  ASSERT_EQ(fallback.status, 0) << fallback.err;
  // Pair 1 keeps its found offset 7; only the pair with no offset found takes the fallback.
  EXPECT_EQ(temp.read("C:\\v\\a_R.avs"), crlf("AVISource(\"a_R.mkv\")\n"
                                              "Trim(7,0)\n"));
  // The script is named after the left clip b_L while its source is c_R. Fallback -2 cuts the
  // right clip's last 2 frames: Trim(0,g-3) keeps frames 0 to g-3.
  EXPECT_EQ(temp.read("C:\\v\\b_R.avs"), crlf("AVISource(\"c_R.mkv\")\n"
                                              "g = Framecount()\n"
                                              "Trim(0,g-3)\n"));
  EXPECT_NE(fallback.err.find("; the fallback -2 is used.\n"), std::string::npos) << fallback.err;
}

TEST_F(CliOffset, OneFileInputHasNoOffsetToFind) {
  // A settings file with `[Input] Format=1`, which the expected error treats as one-file input
  // holding both views.
  temp.put("C:\\layouts\\sbs.lay", crlf("[Input]\nFormat=1\n"));
  // `--settings` takes a host path, not a `C:` path.
  const auto result = convert({"--settings", (temp.root() / "c" / "layouts" / "sbs.lay").string(),
                               "--offset", "auto", "--left", "C:\\v\\a_L.mkv"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "--offset auto: \"C:\\v\\a_L.mkv\" holds both views in one file "
                        "(side-by-side or over-under input): it has one sound track, so there is "
                        "no offset to find.\n");
  EXPECT_FALSE(temp.exists("C:\\v\\a_L.avs"));

  // The offset command takes separate clips only: what is missing is --right.
  const auto command = test::runQuillmereCli({"offset", "--left", host("a_L.mkv")});
  // A missing --right is a usage error, status 2, unlike a failed search's status 1.
  EXPECT_EQ(command.status, 2);
  EXPECT_EQ(command.err, "offset: --right is missing: give the right clip of each pair, in the "
                         "order of --left. (One file that holds both views, side-by-side or "
                         "over-under, has no offset to find.)\n");
}

// The help of the offset command lists the statuses it ends with, not those of convert.
TEST_F(CliOffset, OffsetHelpShowsItsOwnExitStatuses) {
  // The help exits 0, and the list checked below ends with the pointer to the man page's section.
  const auto help = test::runQuillmereCli({"offset", "--help"});
  EXPECT_EQ(help.status, 0);
  const std::string statuses =
      "Exit status:\n"
      "  0  Every offset was found.\n"
      "  1  An offset was not found, or a clip could not be read.\n"
      "  2  A usage error: no --right, unequal counts of left and right clips, an unknown "
      "option.\n"
      "More: man quillmere-cli, THE OFFSET COMMAND";
  EXPECT_NE(help.out.find(statuses), std::string::npos) << help.out;
  // --encode must not appear, which shows that the help shows only the offset command's own
  // options.
  EXPECT_EQ(help.out.find("--encode"), std::string::npos) << help.out;
}

// A view with too few frames for the offset stops the run before any file, naming the pair and
// both frame counts: AviSynth would read the cut view's Trim(0,-1) as one frame and Trim(0,0)
// as the whole clip.
TEST_F(CliOffset, AViewTooShortForTheOffsetStopsTheRun) {
  // One trial: a given offset, the frame count of the shortened right clip, and the expected
  // error.
  struct Case {
    const char* offset;
    int rightFrames;
    const char* error; // empty: the run writes its scripts
  };
  // The cases lie on each side of each limit: with -12 the right clip fails at 13 frames and
  // passes at 14; with 12 it fails at 12 and passes at 13.
  const Case cases[] = {
      {"-12", 12,
       "Pair 1 (\"C:\\v\\a_L.mkv\" and \"C:\\v\\s_R.mkv\"): the offset -12 leaves too few "
       "frames. The left clip has at least 14 frames and the right clip 12 frames; with this "
       "offset the left one needs at least 13 (its first 12 frames are dropped) and the right "
       "one at least 14 (its last 12 frames are cut). Nothing was written. Give a smaller "
       "offset, or leave the pair out.\n"},
      {"-12", 13,
       "Pair 1 (\"C:\\v\\a_L.mkv\" and \"C:\\v\\s_R.mkv\"): the offset -12 leaves too few "
       "frames. The left clip has at least 14 frames and the right clip 13 frames; with this "
       "offset the left one needs at least 13 (its first 12 frames are dropped) and the right "
       "one at least 14 (its last 12 frames are cut). Nothing was written. Give a smaller "
       "offset, or leave the pair out.\n"},
      {"12", 12,
       "Pair 1 (\"C:\\v\\a_L.mkv\" and \"C:\\v\\s_R.mkv\"): the offset 12 leaves too few "
       "frames. The left clip has at least 14 frames and the right clip 12 frames; with this "
       "offset the left one needs at least 14 (its last 12 frames are cut) and the right one at "
       "least 13 (its first 12 frames are dropped). Nothing was written. Give a smaller offset, "
       "or leave the pair out.\n"},
      {"-12", 14, ""},
      {"12", 13, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.offset) + " " + std::to_string(c.rightFrames));
    // Takes the first rightFrames frames of a_R, without sound, as the right clip of this case's
    // pair.
    test::runFfmpeg({"-i", host("a_R.mkv"), "-frames:v", std::to_string(c.rightFrames), "-an",
                     "-c:v", "mpeg4", host("s_R.mkv")});
    const auto before = temp.allFiles();
    const auto result =
        convert({"--offset", c.offset, "--left", "C:\\v\\a_L.mkv", "--right", "C:\\v\\s_R.mkv"});
    // An empty error string marks a case that must succeed.
    if (*c.error != '\0') {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, c.error);
      EXPECT_EQ(temp.allFiles(), before);
    } else {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_TRUE(temp.exists("C:\\v\\a_L.avs"));
      // Removes the scripts so that the next case's snapshot and exists check are not affected by
      // this case's output.
      std::filesystem::remove(temp.host("C:\\v\\a_L.avs"));
      std::filesystem::remove(temp.host("C:\\v\\a_R.avs"));
    }
  }
}

TEST_F(CliOffset, OffsetCommandPrintsOneLinePerPair) {
  const auto result =
      test::runQuillmereCli({"offset", "--left", host("a_L.mkv"), host("b_L.mkv"), host("a_L.mkv"),
                             "--right", host("a_R.mkv"), host("b_R.mkv"), host("c_R.mkv")});
  // Status 1 because pair 3 has no offset found, though lines are still printed for every pair.
  EXPECT_EQ(result.status, 1);
  std::vector<std::string> lines;
  std::istringstream out(result.out);
  for (std::string line; std::getline(out, line);) {
    lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 3U) << result.out;
  // Splits a line at tabs into its fields.
  const auto fields = [](const std::string& line) {
    std::vector<std::string> parts;
    std::istringstream in(line);
    for (std::string part; std::getline(in, part, '\t');) {
      parts.push_back(part);
    }
    return parts;
  };
  // Pairs 1 and 2 repeat the fixture's known offsets. Pair 3 matches a_L with c_R from the other
  // recording.
  const std::vector<std::pair<std::string, std::string>> expected{
      {"7", "sound"}, {"-12", "sound"}, {"not found", ""}};
  const std::vector<std::string> rights{host("a_R.mkv"), host("b_R.mkv"), host("c_R.mkv")};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto parts = fields(lines[i]);
    // Five tab-separated fields; the checks use the offset in field 0, the confidence in 1, the
    // method in 2 and the right clip's path in 4.
    ASSERT_EQ(parts.size(), 5U) << lines[i];
    EXPECT_EQ(parts[0], expected[i].first);
    if (!expected[i].second.empty()) {
      EXPECT_EQ(parts[2], expected[i].second);
      // A found offset carries a confidence of at least 2.0, and a pair not found stays below it.
      EXPECT_GE(std::stod(parts[1]), 2.0);
    } else {
      EXPECT_LT(std::stod(parts[1]), 2.0);
    }
    EXPECT_EQ(parts[4], rights[i]);
  }
  // Only the pair not found gets a message, and it names its two clips by host path.
  EXPECT_EQ(result.err,
            "Pair 3: the offset of \"" + host("c_R.mkv") + "\" against \"" + host("a_L.mkv") +
                "\" was not found. Tried the sound: no clear peak, no shift matches clearly "
                "better than the others (confidence 1.0); then the motion of the pictures: no "
                "clear peak, no shift matches clearly "
                "better than the others (confidence 1.4). Give convert --offset N, or --offset "
                "auto with --offset-fallback N for such pairs, or type the offset into the "
                "window's Offset box. A clap (or a flash) at the start of both clips gives the "
                "search a clear peak.\n");
}

TEST_F(CliOffset, UsageErrors) {
  // Two left clips against one right clip is a usage error.
  EXPECT_EQ(test::runQuillmereCli(
                {"offset", "--left", host("a_L.mkv"), host("b_L.mkv"), "--right", host("a_R.mkv")})
                .status,
            2);
  EXPECT_EQ(test::runQuillmereCli({"offset"}).status, 2);
  const auto fallbackAlone =
      convert({"--offset-fallback", "3", "--left", "C:\\v\\a_L.mkv", "--right", "C:\\v\\a_R.mkv"});
  // A fallback makes sense only with a search, so without `--offset auto` it is a usage error.
  EXPECT_EQ(fallbackAlone.status, 2);
  EXPECT_EQ(fallbackAlone.err, "--offset-fallback needs --offset auto\n");
  const auto badFallback = convert({"--offset", "auto", "--offset-fallback", "x", "--left",
                                    "C:\\v\\a_L.mkv", "--right", "C:\\v\\a_R.mkv"});
  EXPECT_EQ(badFallback.status, 2);
  EXPECT_EQ(badFallback.err, "--offset-fallback: 'x' is not a valid integer value\n");
  const auto unreadable =
      test::runQuillmereCli({"offset", "--left", host("none.mkv"), "--right", host("a_R.mkv")});
  // A missing clip is a read failure, status 1, not a usage error.
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.err.rfind("\"" + host("none.mkv") + "\" cannot be opened: ", 0), 0U)
      << unreadable.err;
  // A file that is no clip at all stops the run before any file, naming it.
  temp.put("C:\\v\\junk_R.mkv", std::string(4096, '\x5a'));
  const auto junk =
      convert({"--offset", "auto", "--left", "C:\\v\\a_L.mkv", "--right", "C:\\v\\junk_R.mkv"});
  EXPECT_EQ(junk.status, 1);
  EXPECT_EQ(junk.out, "");
  EXPECT_NE(junk.err.find("\"" + host("junk_R.mkv") + "\" cannot be opened: "), std::string::npos)
      << junk.err;
  // The readable left clip gets no script either, because the run stops before writing.
  EXPECT_FALSE(temp.exists("C:\\v\\a_L.avs"));
}

} // namespace
} // namespace qm
