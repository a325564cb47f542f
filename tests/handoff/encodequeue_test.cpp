#include "runfixture.h"
#include "support/runharness.h"

#include "handoff/encodequeue.h"
#include "platform/error.h"
#include "platform/jobprocess.h"
#include "platform/windowsarguments.h"
#include "platform/winpath.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace qm::test {
namespace {

// --- ffmpeg's progress output -----------------------------------------------------------------

struct ProgressCase {
  std::string name;
  std::vector<std::string> chunks; // what ffmpeg printed, in the pieces a read returned
  std::string log;                 // the start of its log
  double encoded;
  std::optional<double> speed;
  std::optional<double> fraction;
  bool ended;
  std::optional<double> leftAfterFiveSeconds;
  friend void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.name; }
};

class ProgressTest : public ::testing::TestWithParam<ProgressCase> {};

const char* const kLog = "Input #0, avisynth, from 'a_LR.avs':\n"
                         "  Duration: 00:00:10.00, start: 0.000000, bitrate: 0 kb/s\n"
                         "    Stream #0:0: Video: rawvideo (YV12), yuv420p, 1920x1080, 25 fps\n";

// Blocks as ffmpeg 6 prints them.
const char* const kBlock6 = "frame=100\nfps=49.85\nstream_0_0_q=28.0\nbitrate= 160.3kbits/s\n"
                            "total_size=80173\nout_time_us=4000000\nout_time_ms=4000000\n"
                            "out_time=00:00:04.000000\ndup_frames=0\ndrop_frames=0\n"
                            "speed=1.99x\nprogress=continue\n";
// As ffmpeg 2.5.2 prints them: no out_time_us, no speed.
const char* const kBlock252 = "frame=63\nfps=0.0\nstream_0_0_q=0.0\nbitrate=N/A\ntotal_size=48\n"
                              "out_time_ms=2500000\nout_time=00:00:02.500000\ndup_frames=0\n"
                              "drop_frames=0\nprogress=continue\n";
// The first block, before a first timestamp (ffmpeg 6).
const char* const kFirstBlock = "frame=0\nfps=0.00\nstream_0_0_q=0.0\nbitrate=N/A\ntotal_size=0\n"
                                "out_time_us=N/A\nout_time_ms=N/A\nout_time=N/A\n"
                                "dup_frames=0\ndrop_frames=0\nspeed=N/A\nprogress=continue\n";
const char* const kNegativeBlock = "frame=0\nfps=0.00\nstream_0_0_q=0.0\nbitrate=N/A\n"
                                   "total_size=0\nout_time_us=-9223372036854775807\n"
                                   "out_time_ms=-9223372036854775807\n"
                                   "out_time=-2562047788:00:54.775807\ndup_frames=0\n"
                                   "drop_frames=0\nspeed=N/A\nprogress=continue\n";
const char* const kEndBlock = "frame=250\nfps=50.1\nstream_0_0_q=-1.0\nbitrate= 170.0kbits/s\n"
                              "total_size=212500\nout_time_us=10000000\nout_time_ms=10000000\n"
                              "out_time=00:00:10.000000\ndup_frames=0\ndrop_frames=0\n"
                              "speed=   2x\nprogress=end\n";

TEST_P(ProgressTest, ReadsBlocks) {
  const ProgressCase& c = GetParam();
  FfmpegProgress progress;
  for (const std::string& chunk : c.chunks) {
    progress.feed(chunk);
  }
  progress.readDuration(c.log);
  EXPECT_DOUBLE_EQ(progress.encodedSeconds(), c.encoded);
  EXPECT_EQ(progress.speed().has_value(), c.speed.has_value());
  if (progress.speed() && c.speed) {
    EXPECT_DOUBLE_EQ(*progress.speed(), *c.speed);
  }
  EXPECT_EQ(progress.fraction().has_value(), c.fraction.has_value());
  if (progress.fraction() && c.fraction) {
    EXPECT_DOUBLE_EQ(*progress.fraction(), *c.fraction);
  }
  EXPECT_EQ(progress.ended(), c.ended);
  const auto left = progress.secondsLeft(5.0);
  EXPECT_EQ(left.has_value(), c.leftAfterFiveSeconds.has_value());
  if (left && c.leftAfterFiveSeconds) {
    EXPECT_NEAR(*left, *c.leftAfterFiveSeconds, 1e-9);
  }
}

std::string withCrLf(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c == '\n') {
      result += '\r';
    }
    result += c;
  }
  return result;
}

INSTANTIATE_TEST_SUITE_P(
    Ffmpeg, ProgressTest,
    ::testing::Values(
        ProgressCase{"Ffmpeg6", {kBlock6}, kLog, 4.0, 1.99, 0.4, false, 6.0 / 1.99},
        // Without a speed, the time left follows the mean speed so far: 2.5 s in 5 s.
        ProgressCase{"Ffmpeg252", {kBlock252}, kLog, 2.5, std::nullopt, 0.25, false, 15.0},
        ProgressCase{
            "NothingEncodedYet", {kFirstBlock}, kLog, 0.0, std::nullopt, 0.0, false, std::nullopt},
        ProgressCase{"BeforeTheFirstTimestamp",
                     {kNegativeBlock},
                     kLog,
                     0.0,
                     std::nullopt,
                     0.0,
                     false,
                     std::nullopt},
        // A block counts once its "progress=" line has come; the later block wins.
        ProgressCase{"SplitAcrossReads",
                     {std::string(kBlock252).substr(0, 40), std::string(kBlock252).substr(40),
                      std::string(kBlock6).substr(0, 120)},
                     kLog,
                     2.5,
                     std::nullopt,
                     0.25,
                     false,
                     15.0},
        ProgressCase{"CrLfLines", {withCrLf(kBlock6)}, kLog, 4.0, 1.99, 0.4, false, 6.0 / 1.99},
        ProgressCase{"End", {kBlock6, kEndBlock}, kLog, 10.0, 2.0, 1.0, true, 0.0},
        ProgressCase{"NoDurationYet",
                     {kBlock6},
                     "Input #0, avisynth, from 'a.avs':\n",
                     4.0,
                     1.99,
                     std::nullopt,
                     false,
                     std::nullopt},
        ProgressCase{"DurationNotKnown",
                     {kBlock6},
                     "  Duration: N/A, start: 0.000000, bitrate: N/A\n",
                     4.0,
                     1.99,
                     std::nullopt,
                     false,
                     std::nullopt},
        ProgressCase{"LongDuration",
                     {kBlock6},
                     "  Duration: 01:02:03.50, start: 0.000000, bitrate: N/A\r\n",
                     4.0,
                     1.99,
                     4.0 / 3723.5,
                     false,
                     3719.5 / 1.99},
        // Figures beyond any clock are no figures: no time left is shown for them.
        ProgressCase{"DurationOfAges",
                     {kBlock6},
                     "  Duration: 1e300:00:00, start: 0.000000, bitrate: N/A\n",
                     4.0,
                     1.99,
                     4.0 / (1e300 * 3600),
                     false,
                     std::nullopt},
        ProgressCase{"HoursBeyondAnyNumber",
                     {kBlock6},
                     "  Duration: 1e305:00:00, start: 0.000000, bitrate: N/A\n",
                     4.0,
                     1.99,
                     std::nullopt,
                     false,
                     std::nullopt},
        ProgressCase{"InfiniteDuration",
                     {kBlock6},
                     "  Duration: inf:00:00, start: 0.000000, bitrate: N/A\n",
                     4.0,
                     1.99,
                     std::nullopt,
                     false,
                     std::nullopt},
        ProgressCase{"NotANumber",
                     {"out_time=nan:00:00\nspeed=nanx\nprogress=continue\n"},
                     kLog,
                     0.0,
                     std::nullopt,
                     0.0,
                     false,
                     std::nullopt},
        ProgressCase{
            "SpeedNearZero",
            {std::string(kBlock6).replace(std::string(kBlock6).find("1.99x"), 5, "1e-300x")},
            kLog,
            4.0,
            1e-300,
            0.4,
            false,
            std::nullopt},
        ProgressCase{"LongerThanTheClockShows",
                     {kBlock6},
                     "  Duration: 1000:00:00, start: 0.000000, bitrate: N/A\n",
                     4.0,
                     1.99,
                     4.0 / 3600000,
                     false,
                     (3600000 - 4.0) / 1.99}),
    [](const auto& info) { return info.param.name; });

// Times as they are shown; whatever the figure, the cast to whole seconds stays in range.
TEST(ClockText, ShowsHoursMinutesAndSecondsWithinTheClock) {
  const std::pair<double, const char*> cases[] = {
      {0.0, "0:00:00"},
      {59.4, "0:00:59"},
      {59.5, "0:01:00"},
      {3723.4, "1:02:03"},
      {kLongestClockSeconds, "999:59:59"},
      {-5.0, "0:00:00"},
      {1e300, "999:59:59"},
      {std::numeric_limits<double>::infinity(), "999:59:59"},
      {-std::numeric_limits<double>::infinity(), "0:00:00"},
      {std::numeric_limits<double>::quiet_NaN(), "0:00:00"},
  };
  for (const auto& [seconds, shown] : cases) {
    EXPECT_EQ(clockText(seconds), shown) << seconds;
  }
}

// --- the command line of ffmpeg's parameters ---------------------------------------------------

TEST(SplitCommandLine, SplitsAsTheCRuntime) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
      {"-c:v libx264 -crf 18", {"-c:v", "libx264", "-crf", "18"}},
      {"  -y\t -an  ", {"-y", "-an"}},
      {"", {}},
      {R"(-vf "scale=1920:1080, setsar=1" -y)", {"-vf", "scale=1920:1080, setsar=1", "-y"}},
      {R"(-metadata title="a ""b"" c")", {"-metadata", R"(title=a "b" c)"}},
      {R"(a\\\"b c\\d "e\\")", {R"(a\"b)", R"(c\\d)", R"(e\)"}},
      {R"(x"" "")", {"x", ""}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(splitWindowsCommandLine(text), expected) << text;
    EXPECT_EQ(splitWindowsCommandLine(windowsCommandLine(expected)), expected) << text;
  }
}

// --- the jobs of a run ---------------------------------------------------------------------------

std::string describe(const std::vector<EncodeJob>& jobs) {
  std::ostringstream text;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const EncodeJob& job = jobs[i];
    text << i << " " << job.script << encoderMark(job) << "\n  " << job.request.file;
    for (const std::string& argument : job.request.arguments) {
      text << " [" << argument << "]";
    }
    if (!job.jobScript.empty()) {
      text << "\n  script " << job.jobScript;
    }
    text << "\n  in " << job.request.workingFolder << ", log " << job.request.logFile << ", writes "
         << (job.output.empty() ? "-" : job.output) << ", after";
    for (std::size_t d : job.dependsOn) {
      text << " " << d;
    }
    text << "\n";
  }
  return text.str();
}

const Inputs kThreePairs{{"C:\\v\\a_L.avi", "C:\\v\\b_L.avi", "C:\\v\\c_L.avi"},
                         {"C:\\v\\a_R.avi", "C:\\v\\b_R.avi", "C:\\v\\c_R.avi"}};

// Colour matching, deinterlacing (its phase only in VirtualDub), the Deshaker with both eyes
// alike, separate output, two VirtualDubs.
ConversionOptions everythingOrdered() {
  ConversionOptions o = handoffOptions();
  o.RadioGroup_Output_Format = 0;
  o.RadioGroup_Colour_Match = 1;
  o.CheckBox_Output_DI = true;
  o.CheckBox_Output_DI_Phase = true;
  o.CheckBox_Deshake = true;
  o.CheckBox_Deshake_Alike = true;
  o.CheckBox_ffmpeg_make = true;
  o.CheckBox_VD_MakeJobs = true;
  o.CheckBox_2VD = true;
  o.Edit_coding_presets = R"(-c:v libx264 -metadata title="a b")";
  return o;
}

// With the output jobs of the lists too: ffmpeg and VirtualDub stabilise each view with its one
// Deshaker log.
ConversionOptions everythingWithListOutputs() {
  ConversionOptions o = everythingOrdered();
  o.CheckBox_Output_DI_Phase = false;
  o.FilePrefix = "out_";
  return o;
}

TEST(EncodeJobs, FollowTheBatchFileInAnOrderThatRespectsWhatEachReads) {
  TempDrives drives;
  std::vector<std::string> written;
  const RunOutcome outcome =
      runWith(drives, everythingOrdered(), kThreePairs, nullptr, written, true);
  // Pairs 1 and 3 are deinterlaced by the first VirtualDub, pair 2 by the second; the histogram
  // pass measures the deinterlaced files; each right view's pass 2 reads the log of its left
  // view's pass 1.
  EXPECT_EQ(describe(outcome.encodeJobs), R"(0 C:\v\DI_a_L.avs (VirtualDub)
  C:\vd\VirtualDub.exe [/s] [DI_a_L.avs.vdub.vcf] [/x]
  script C:\v\DI_a_L.avs.vdub.vcf
  in C:\v\, log C:\v\DI_a_L.avs.vdub.log, writes C:\v\DI_a_L.avi, after
1 C:\v\DI_a_R.avs (VirtualDub)
  C:\vd\VirtualDub.exe [/s] [DI_a_R.avs.vdub.vcf] [/x]
  script C:\v\DI_a_R.avs.vdub.vcf
  in C:\v\, log C:\v\DI_a_R.avs.vdub.log, writes C:\v\DI_a_R.avi, after
2 C:\v\DI_b_L.avs (VirtualDub)
  D:\vd2\VirtualDub.exe [/s] [DI_b_L.avs.vdub.vcf] [/x]
  script C:\v\DI_b_L.avs.vdub.vcf
  in C:\v\, log C:\v\DI_b_L.avs.vdub.log, writes C:\v\DI_b_L.avi, after
3 C:\v\DI_b_R.avs (VirtualDub)
  D:\vd2\VirtualDub.exe [/s] [DI_b_R.avs.vdub.vcf] [/x]
  script C:\v\DI_b_R.avs.vdub.vcf
  in C:\v\, log C:\v\DI_b_R.avs.vdub.log, writes C:\v\DI_b_R.avi, after
4 C:\v\DI_c_L.avs (VirtualDub)
  C:\vd\VirtualDub.exe [/s] [DI_c_L.avs.vdub.vcf] [/x]
  script C:\v\DI_c_L.avs.vdub.vcf
  in C:\v\, log C:\v\DI_c_L.avs.vdub.log, writes C:\v\DI_c_L.avi, after
5 C:\v\DI_c_R.avs (VirtualDub)
  C:\vd\VirtualDub.exe [/s] [DI_c_R.avs.vdub.vcf] [/x]
  script C:\v\DI_c_R.avs.vdub.vcf
  in C:\v\, log C:\v\DI_c_R.avs.vdub.log, writes C:\v\DI_c_R.avi, after
6 C:\v\Hist_c_L.avs
  C:\ff\ffmpeg.exe [-progress] [pipe:1] [-n] [-i] [Hist_c_L.avs] [-f] [null] [/dev/null]
  in C:\v\, log C:\v\Hist_c_L.avs.log, writes -, after 0 1 2 3 4 5
7 C:\v\Deshake_1_a_L.avs
  C:\ff\ffmpeg.exe [-progress] [pipe:1] [-n] [-i] [Deshake_1_a_L.avs] [-f] [null] [/dev/null]
  in C:\v\, log C:\v\Deshake_1_a_L.avs.log, writes -, after 0 1 6
8 C:\v\Deshake_2_a_L.avs
  C:\ff\ffmpeg.exe [-progress] [pipe:1] [-n] [-i] [Deshake_2_a_L.avs] [-c:v] [libx264] [-metadata] [title=a b] [a_L.mp4]
  in C:\v\, log C:\v\Deshake_2_a_L.avs.log, writes C:\v\a_L.mp4, after 0 1 6 7
9 C:\v\Deshake_2_a_R.avs
  C:\ff\ffmpeg.exe [-progress] [pipe:1] [-n] [-i] [Deshake_2_a_R.avs] [-c:v] [libx264] [-metadata] [title=a b] [a_R.mp4]
  in C:\v\, log C:\v\Deshake_2_a_R.avs.log, writes C:\v\a_R.mp4, after 0 1 6 7
10 C:\v\Deshake_1_b_L.avs
  C:\ff\ffmpeg.exe [-progress] [pipe:1] [-n] [-i] [Deshake_1_b_L.avs] [-f] [null] [/dev/null]
  in C:\v\, log C:\v\Deshake_1_b_L.avs.log, writes -, after 2 3 6
11 C:\v\Deshake_2_b_L.avs
  C:\ff\ffmpeg.exe [-progress] [pipe:1] [-n] [-i] [Deshake_2_b_L.avs] [-c:v] [libx264] [-metadata] [title=a b] [b_L.mp4]
  in C:\v\, log C:\v\Deshake_2_b_L.avs.log, writes C:\v\b_L.mp4, after 2 3 6 10
12 C:\v\Deshake_2_b_R.avs
  C:\ff\ffmpeg.exe [-progress] [pipe:1] [-n] [-i] [Deshake_2_b_R.avs] [-c:v] [libx264] [-metadata] [title=a b] [b_R.mp4]
  in C:\v\, log C:\v\Deshake_2_b_R.avs.log, writes C:\v\b_R.mp4, after 2 3 6 10
13 C:\v\Deshake_1_c_L.avs
  C:\ff\ffmpeg.exe [-progress] [pipe:1] [-n] [-i] [Deshake_1_c_L.avs] [-f] [null] [/dev/null]
  in C:\v\, log C:\v\Deshake_1_c_L.avs.log, writes -, after 4 5 6
14 C:\v\Deshake_2_c_L.avs
  C:\ff\ffmpeg.exe [-progress] [pipe:1] [-n] [-i] [Deshake_2_c_L.avs] [-c:v] [libx264] [-metadata] [title=a b] [c_L.mp4]
  in C:\v\, log C:\v\Deshake_2_c_L.avs.log, writes C:\v\c_L.mp4, after 4 5 6 13
15 C:\v\Deshake_2_c_R.avs
  C:\ff\ffmpeg.exe [-progress] [pipe:1] [-n] [-i] [Deshake_2_c_R.avs] [-c:v] [libx264] [-metadata] [title=a b] [c_R.mp4]
  in C:\v\, log C:\v\Deshake_2_c_R.avs.log, writes C:\v\c_R.mp4, after 4 5 6 13
)");
}

TEST(EncodeJobs, JobListOutputsAfterTheHistogramPass) {
  TempDrives drives;
  std::vector<std::string> written;
  ConversionOptions o = handoffOptions();
  o.RadioGroup_Output_Format = 1;
  o.RadioGroup_Colour_Match = 2;
  o.CheckBox_ffmpeg_make = true;
  o.CheckBox_VD_MakeJobs = true;
  const RunOutcome outcome =
      runWith(drives, o, {{"C:\\v\\a_L.avi"}, {"C:\\v\\a_R.avi"}}, nullptr, written, true);
  EXPECT_EQ(describe(outcome.encodeJobs), R"(0 C:\v\Hist_a_L.avs
  C:\ff\ffmpeg.exe [-progress] [pipe:1] [-n] [-i] [Hist_a_L.avs] [-f] [null] [/dev/null]
  in C:\v\, log C:\v\Hist_a_L.avs.log, writes -, after
1 C:\v\a_LR.avs
  C:\ff\ffmpeg.exe [-progress] [pipe:1] [-n] [-i] [a_LR.avs] [-c:v] [libx264] [-crf] [18] [a_LR.mp4]
  in C:\v\, log C:\v\a_LR.avs.log, writes C:\v\a_LR.mp4, after 0
2 C:\v\a_LR.avs (VirtualDub)
  C:\vd\VirtualDub.exe [/s] [a_LR.avs.vdub.vcf] [/x]
  script C:\v\a_LR.avs.vdub.vcf
  in C:\v\, log C:\v\a_LR.avs.vdub.log, writes C:\v\a_LR.avi, after 0
)");
}

// Every job of the lists is a job of its own: the deinterlacing before the histogram pass that
// measures its files, the output jobs after the histograms they read. ffmpeg and VirtualDub both
// stabilise the left view with one Deshaker log: VirtualDub's pass 1 rewrites it only once
// ffmpeg's passes 2 have read it.
TEST(EncodeJobs, EachJobOfTheListsWaitsForWhatItReads) {
  TempDrives drives;
  std::vector<std::string> written;
  const RunOutcome outcome =
      runWith(drives, everythingWithListOutputs(), {{"C:\\v\\a_L.avi"}, {"C:\\v\\a_R.avi"}},
              nullptr, written, true);
  EXPECT_EQ(describe(outcome.encodeJobs), R"(0 C:\v\DI_a_L.avs (VirtualDub)
  C:\vd\VirtualDub.exe [/s] [DI_a_L.avs.vdub.vcf] [/x]
  script C:\v\DI_a_L.avs.vdub.vcf
  in C:\v\, log C:\v\DI_a_L.avs.vdub.log, writes C:\v\DI_a_L.avi, after
1 C:\v\DI_a_R.avs (VirtualDub)
  C:\vd\VirtualDub.exe [/s] [DI_a_R.avs.vdub.vcf] [/x]
  script C:\v\DI_a_R.avs.vdub.vcf
  in C:\v\, log C:\v\DI_a_R.avs.vdub.log, writes C:\v\DI_a_R.avi, after
2 C:\v\Hist_a_L.avs
  C:\ff\ffmpeg.exe [-progress] [pipe:1] [-n] [-i] [Hist_a_L.avs] [-f] [null] [/dev/null]
  in C:\v\, log C:\v\Hist_a_L.avs.log, writes -, after 0 1
3 C:\v\Deshake_1_out_a_L.avs
  C:\ff\ffmpeg.exe [-progress] [pipe:1] [-n] [-i] [Deshake_1_out_a_L.avs] [-f] [null] [/dev/null]
  in C:\v\, log C:\v\Deshake_1_out_a_L.avs.log, writes -, after 0 1 2
4 C:\v\Deshake_2_out_a_L.avs
  C:\ff\ffmpeg.exe [-progress] [pipe:1] [-n] [-i] [Deshake_2_out_a_L.avs] [-c:v] [libx264] [-metadata] [title=a b] [out_a_L.mp4]
  in C:\v\, log C:\v\Deshake_2_out_a_L.avs.log, writes C:\v\out_a_L.mp4, after 0 1 2 3
5 C:\v\Deshake_2_out_a_R.avs
  C:\ff\ffmpeg.exe [-progress] [pipe:1] [-n] [-i] [Deshake_2_out_a_R.avs] [-c:v] [libx264] [-metadata] [title=a b] [out_a_R.mp4]
  in C:\v\, log C:\v\Deshake_2_out_a_R.avs.log, writes C:\v\out_a_R.mp4, after 0 1 2 3
6 C:\v\Deshake_1_out_a_L.avs (VirtualDub)
  C:\vd\VirtualDub.exe [/s] [Deshake_1_out_a_L.avs.vdub.vcf] [/x]
  script C:\v\Deshake_1_out_a_L.avs.vdub.vcf
  in C:\v\, log C:\v\Deshake_1_out_a_L.avs.vdub.log, writes C:\v\Deshake_1_out_a_L.avi, after 0 1 2 3 4 5
7 C:\v\Deshake_2_out_a_L.avs (VirtualDub)
  C:\vd\VirtualDub.exe [/s] [Deshake_2_out_a_L.avs.vdub.vcf] [/x]
  script C:\v\Deshake_2_out_a_L.avs.vdub.vcf
  in C:\v\, log C:\v\Deshake_2_out_a_L.avs.vdub.log, writes C:\v\out_a_L.avi, after 0 1 2 6
8 C:\v\Deshake_2_out_a_R.avs (VirtualDub)
  C:\vd\VirtualDub.exe [/s] [Deshake_2_out_a_R.avs.vdub.vcf] [/x]
  script C:\v\Deshake_2_out_a_R.avs.vdub.vcf
  in C:\v\, log C:\v\Deshake_2_out_a_R.avs.vdub.log, writes C:\v\out_a_R.avi, after 0 1 2 6
)");
}

// Each job of the lists runs from a script of its own, which the run writes beside the job's
// script: its entry of the job list from "VirtualDub.Open" to "VirtualDub.Close();".
TEST(EncodeJobs, EachJobOfTheListsHasItsScriptWritten) {
  TempDrives drives;
  std::vector<std::string> written;
  ConversionOptions o = handoffOptions();
  o.RadioGroup_Output_Format = 1;
  o.CheckBox_Output_DI = true;
  o.CheckBox_VD_MakeJobs = true;
  const RunOutcome outcome = runWith(drives, o, {{"C:\\v\\a b\\x_L.avi"}, {"C:\\v\\a b\\x_R.avi"}},
                                     nullptr, written, true);
  ASSERT_EQ(outcome.encodeJobs.size(), 3u);
  const std::string head =
      "// One job of a VirtualDub job list, run on its own by Quillmere's encode queue\n";
  const std::map<std::string, std::string> expected{
      {"C:\\v\\a b\\DI_x_L.avs.vdub.vcf",
       head + "VirtualDub.Open(\"C:\\\\v\\\\a b\\\\DI_x_L.avs\",\"\",0);\n" + kDeintVcf +
           "VirtualDub.subset.Delete();\nVirtualDub.project.ClearTextInfo();\n"
           "  // -- $reloadstop --\nVirtualDub.SaveAVI(\"C:\\\\v\\\\a b\\\\DI_x_L.avi\");\n"
           "VirtualDub.audio.SetSource(1);\nVirtualDub.Close();\n"},
      {"C:\\v\\a b\\DI_x_R.avs.vdub.vcf",
       head + "VirtualDub.Open(\"C:\\\\v\\\\a b\\\\DI_x_R.avs\",\"\",0);\n" + kDeintVcf +
           "VirtualDub.subset.Delete();\nVirtualDub.project.ClearTextInfo();\n"
           "  // -- $reloadstop --\nVirtualDub.SaveAVI(\"C:\\\\v\\\\a b\\\\DI_x_R.avi\");\n"
           "VirtualDub.audio.SetSource(1);\nVirtualDub.Close();\n"},
      {"C:\\v\\a b\\x_LR.avs.vdub.vcf",
       head + "VirtualDub.Open(\"C:\\\\v\\\\a b\\\\x_LR.avs\",\"\",0);\n" + kLRVcf +
           "VirtualDub.subset.Delete();\nVirtualDub.project.ClearTextInfo();\n"
           "  // -- $reloadstop --\nVirtualDub.SaveAVI(\"C:\\\\v\\\\a b\\\\x_LR.avi\");\n"
           "VirtualDub.audio.SetSource(1);\nVirtualDub.Close();\n"},
  };
  for (const auto& [path, text] : expected) {
    EXPECT_EQ(drives.read(path), crlf(text)) << path;
    EXPECT_EQ(std::count(written.begin(), written.end(), path), 1) << path;
  }
  for (const EncodeJob& job : outcome.encodeJobs) {
    EXPECT_TRUE(expected.count(job.jobScript)) << job.jobScript;
  }
}

// A job's log and script are written beside its script: never over a file the run reads, checked
// with every other file the run writes after its pairs.
TEST(EncodeJobs, LogOrScriptOverAFileTheRunReadsIsRefusedBeforeAnyFile) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"C:\\v\\a_LR.avs.log",
       "Cannot create file \"C:\\v\\a_LR.avs.log\". This run reads that file "
       "(\"C:\\v\\a_LR.avs.log\"), and writing it would destroy it."},
      {"C:\\v\\A_LR.AVS.vdub.vcf",
       "Cannot create file \"C:\\v\\a_LR.avs.vdub.vcf\". This run reads that file "
       "(\"C:\\v\\A_LR.AVS.vdub.vcf\"), and writing it would destroy it."},
  };
  for (const auto& [read, message] : cases) {
    TempDrives drives;
    drives.put("C:\\v\\a_L.avi", "clip");
    drives.put("C:\\v\\a_R.avi", "clip");
    drives.put(read, "[Output]\r\n");
    for (const char* vcf : {"C:\\vd\\deint.vcf", "C:\\vd\\separate.vcf", "C:\\vd\\lr.vcf"}) {
      drives.put(vcf, "");
    }
    putEncoders(drives);
    RunHarness harness(drives);
    harness.dialogs.answer(std::vector<std::string>{"C:\\v\\a_L.avi"});
    harness.dialogs.answer(std::vector<std::string>{"C:\\v\\a_R.avi"});
    harness.encodeQueue = true;
    harness.filesRead = {read};
    ConversionOptions o = handoffOptions();
    o.RadioGroup_Output_Format = 1;
    o.CheckBox_ffmpeg_make = true;
    o.CheckBox_VD_MakeJobs = true;
    try {
      harness.run(o);
      ADD_FAILURE() << "the run went on: " << read;
    } catch (const UserError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
    EXPECT_EQ(harness.writes, std::vector<std::string>{});
  }
}

// --- the queue, with a stand-in encoder ----------------------------------------------------

// The stand-in as ffmpeg and as both VirtualDubs of handoffOptions.
void putStandIns(TempDrives& drives) {
  for (const char* program :
       {"C:\\ff\\ffmpeg.exe", "C:\\vd\\VirtualDub.exe", "D:\\vd2\\VirtualDub.exe"}) {
    drives.put(program);
    std::filesystem::copy_file(QUILLMERE_STANDIN_ENCODER, drives.host(program),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// The name the stand-in records a job by.
std::string recordName(const TempDrives& drives, const EncodeJob& job) {
  const auto& args = job.request.arguments;
  if (job.kind == EncoderKind::VirtualDub) {
    return job.script; // what its job script opens
  }
  const auto input = std::find(args.begin(), args.end(), "-i");
  if (input != args.end() && input + 1 != args.end()) {
    return *(input + 1);
  }
  return "VirtualDub " + drives.host(job.request.workingFolder).lexically_normal().string();
}

std::vector<std::string> recordLines(const std::filesystem::path& record) {
  std::ifstream in(record);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

std::string runQueue(EncodeQueue& queue, double limitSeconds = 60) {
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(limitSeconds));
  while (queue.step()) {
    if (std::chrono::steady_clock::now() > until) {
      queue.cancelAll();
      return "the queue did not end in time";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "";
}

struct QueueFixture {
  TempDrives drives;
  std::filesystem::path record = drives.root() / "record.txt";
  ScopedEnv recording{"QM_STANDIN_RECORD", record.string()};
  ScopedEnv length{"QM_STANDIN_SECONDS", "0.3"};
  std::vector<EncodeJob> jobs;

  explicit QueueFixture(const ConversionOptions& options) {
    putStandIns(drives);
    std::vector<std::string> written;
    jobs = runWith(drives, options, kThreePairs, nullptr, written, true).encodeJobs;
  }
};

TEST(EncodeQueue, RunsEveryJobAfterWhatItReadsAndNeverMoreThanItsSlots) {
  for (const auto& [options, slots] :
       {std::pair{everythingOrdered(), 1}, std::pair{everythingOrdered(), 3},
        std::pair{everythingWithListOutputs(), 3}}) {
    QueueFixture fixture(options);
    HostJobStarter starter(fixture.drives.driveMap(), ProgramHost::Native);
    EncodeQueue queue(fixture.jobs, starter, slots);
    ASSERT_EQ(runQueue(queue), "");
    ASSERT_TRUE(queue.succeeded());
    EXPECT_DOUBLE_EQ(queue.overall(), 1.0);

    std::map<std::string, std::size_t> started;
    std::map<std::string, std::size_t> ended;
    int runningNow = 0;
    int mostAtOnce = 0;
    const auto lines = recordLines(fixture.record);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].starts_with("start ")) {
        started[lines[i].substr(6)] = i;
        mostAtOnce = std::max(mostAtOnce, ++runningNow);
      } else if (lines[i].starts_with("end ")) {
        ended[lines[i].substr(4)] = i;
        --runningNow;
      }
    }
    EXPECT_EQ(mostAtOnce, slots);
    ASSERT_EQ(started.size(), fixture.jobs.size());
    for (const EncodeJob& job : fixture.jobs) {
      const std::string name = recordName(fixture.drives, job);
      ASSERT_TRUE(ended.count(name)) << name;
      for (std::size_t d : job.dependsOn) {
        const std::string before = recordName(fixture.drives, fixture.jobs[d]);
        EXPECT_LT(ended[before], started[name]) << before << " before " << name;
      }
      const std::string log = fixture.drives.read(job.request.logFile);
      EXPECT_NE(log.find("Duration: 00:00:10.00"), std::string::npos) << log;
      EXPECT_TRUE(
          log.ends_with("\r\nquillmere: \"" + job.script + "\" ended with exit status 0.\r\n"))
          << log;
      if (!job.output.empty()) {
        EXPECT_EQ(fixture.drives.read(job.output), "header\nquarter\nquarter\nquarter\nquarter\n");
      }
    }
    for (const JobStatus& status : queue.status()) {
      if (status.state == JobState::Done && status.progress.durationSeconds()) {
        EXPECT_TRUE(status.progress.ended());
      }
    }
  }
}

struct FailureCase {
  std::string name;
  std::string failing; // part of the name of the input whose encode fails
  std::vector<std::string> failed;
  std::vector<std::string> notRun;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class QueueFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(QueueFailureTest, LeavesWhatDependsOnAFailedJobNotRun) {
  const FailureCase& c = GetParam();
  QueueFixture fixture(everythingOrdered());
  ScopedEnv failing("QM_STANDIN_FAIL", c.failing);
  HostJobStarter starter(fixture.drives.driveMap(), ProgramHost::Native);
  EncodeQueue queue(fixture.jobs, starter, 2);
  ASSERT_EQ(runQueue(queue), "");
  EXPECT_FALSE(queue.succeeded());
  std::vector<std::string> failed;
  std::vector<std::string> notRun;
  for (std::size_t i = 0; i < fixture.jobs.size(); ++i) {
    const EncodeJob& job = fixture.jobs[i];
    const JobStatus& status = queue.status()[i];
    const std::string name = winpath::Name(job.script);
    if (status.state == JobState::Failed) {
      failed.push_back(name);
      EXPECT_EQ(status.message,
                "ended with exit status 3. The end of its log \"" + job.request.logFile +
                    "\":\n  ffmpeg version N-standin\n  Input #0, avisynth, from '" + name +
                    "':\n    Duration: 00:00:10.00, start: 0.000000, bitrate: 0 kb/s\n  " + name +
                    ": Invalid data found when processing input");
      // What it wrote is a fragment: gone.
      if (!job.output.empty()) {
        EXPECT_FALSE(fixture.drives.exists(job.output));
      }
    } else if (status.state == JobState::NotRun) {
      notRun.push_back(name);
      EXPECT_FALSE(fixture.drives.exists(job.request.logFile));
    } else {
      EXPECT_EQ(status.state, JobState::Done) << name;
    }
  }
  EXPECT_EQ(failed, c.failed);
  EXPECT_EQ(notRun, c.notRun);
}

INSTANTIATE_TEST_SUITE_P(
    Stand, QueueFailureTest,
    ::testing::Values(
        FailureCase{"HistogramPass",
                    "Hist_",
                    {"Hist_c_L.avs"},
                    {"Deshake_1_a_L.avs", "Deshake_2_a_L.avs", "Deshake_2_a_R.avs",
                     "Deshake_1_b_L.avs", "Deshake_2_b_L.avs", "Deshake_2_b_R.avs",
                     "Deshake_1_c_L.avs", "Deshake_2_c_L.avs", "Deshake_2_c_R.avs"}},
        // Both eyes are stabilised alike: the right view's pass 2 reads the left's pass-1 log.
        FailureCase{"FirstPass",
                    "Deshake_1_b",
                    {"Deshake_1_b_L.avs"},
                    {"Deshake_2_b_L.avs", "Deshake_2_b_R.avs"}},
        FailureCase{"SecondPass", "Deshake_2_c_R", {"Deshake_2_c_R.avs"}, {}}),
    [](const auto& info) { return info.param.name; });

bool processGone(const std::string& pid) {
#ifdef _WIN32
  // A process that ended but whose handle is still held somewhere is signalled: gone.
  const DWORD id = static_cast<DWORD>(std::stoul(pid));
  const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, id);
  if (process == nullptr) {
    return true;
  }
  const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  ::CloseHandle(process);
  return ended;
#else
  // A process that ended but is not yet collected by its parent counts as gone.
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string text;
  std::getline(stat, text);
  const std::size_t close = text.rfind(')');
  return !stat.is_open() || text.empty() ||
         (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z');
#endif
}

// Separate output through the batch file: one job a view of a pair.
ConversionOptions separateWithBatch() {
  ConversionOptions o = handoffOptions();
  o.RadioGroup_Output_Format = 0;
  o.CheckBox_ffmpeg_make = true;
  return o;
}

TEST(EncodeQueue, CancelEndsEveryProcessAndRemovesHalfWrittenOutput) {
  QueueFixture fixture(separateWithBatch());
  ScopedEnv slow("QM_STANDIN_SECONDS", "30");
  ScopedEnv child("QM_STANDIN_CHILD", "1");
  HostJobStarter starter(fixture.drives.driveMap(), ProgramHost::Native);
  // a_L, a_R, b_L, b_R, c_L, c_R: one job alone is cancelled first, then the rest.
  EncodeQueue queue(fixture.jobs, starter, 2);
  const auto wroteSomething = [&](std::size_t i) {
    return fixture.drives.exists(fixture.jobs[i].output) &&
           !fixture.drives.read(fixture.jobs[i].output).empty();
  };
  const auto waitFor = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 400 && !done(); ++i) {
      queue.step();
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return done();
  };
  ASSERT_TRUE(waitFor([&] { return wroteSomething(0) && wroteSomething(1); }));
  const auto cancelStart = std::chrono::steady_clock::now();
  queue.cancel(0);
  // Asked to end (on Windows ended at once); the queue's next steps see it end.
  EXPECT_TRUE(queue.status()[0].state == JobState::Cancelling ||
              queue.status()[0].state == JobState::Cancelled);
  ASSERT_TRUE(waitFor([&] { return queue.status()[0].state == JobState::Cancelled; }));
  EXPECT_FALSE(fixture.drives.exists(fixture.jobs[0].output));
  // The freed slot goes to the next job.
  ASSERT_TRUE(waitFor([&] { return wroteSomething(2); }));
  queue.cancelAll();
  EXPECT_EQ(runQueue(queue), "");
  EXPECT_LT(std::chrono::steady_clock::now() - cancelStart, std::chrono::seconds(15));
  const std::vector<JobState> expected{JobState::Cancelled, JobState::Cancelled,
                                       JobState::Cancelled, JobState::Cancelled,
                                       JobState::Cancelled, JobState::Cancelled};
  std::vector<JobState> states;
  for (const JobStatus& status : queue.status()) {
    states.push_back(status.state);
  }
  EXPECT_EQ(states, expected);
  for (const EncodeJob& job : fixture.jobs) {
    EXPECT_FALSE(fixture.drives.exists(job.output)) << job.output;
  }
  EXPECT_TRUE(fixture.drives.read(fixture.jobs[0].request.logFile)
                  .ends_with("quillmere: \"" + fixture.jobs[0].script + "\" was cancelled.\r\n"));
  int processes = 0;
  for (const std::string& line : recordLines(fixture.record)) {
    for (const char* tag : {"child ", "self "}) {
      if (line.starts_with(tag)) {
        ++processes;
        const std::string pid = line.substr(std::strlen(tag));
        bool gone = false;
        for (int i = 0; i < 200 && !(gone = processGone(pid)); ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(gone) << line;
      }
    }
  }
  EXPECT_EQ(processes, 6); // three stand-ins, each with its child
}

// A VirtualDub job that is cancelled leaves no half-written AVI, and the output job that reads it
// does not run.
TEST(EncodeQueue, CancelOfAVirtualDubJobRemovesItsAvi) {
  ConversionOptions o = handoffOptions();
  o.RadioGroup_Output_Format = 1;
  o.CheckBox_Output_DI = true;
  o.CheckBox_VD_MakeJobs = true;
  QueueFixture fixture(o);
  ScopedEnv slow("QM_STANDIN_SECONDS", "30");
  HostJobStarter starter(fixture.drives.driveMap(), ProgramHost::Native);
  EncodeQueue queue(fixture.jobs, starter, 1);
  const EncodeJob& first = fixture.jobs[0];
  ASSERT_EQ(first.output, "C:\\v\\DI_a_L.avi");
  for (int i = 0; i < 400 && !(fixture.drives.exists(first.output) &&
                               !fixture.drives.read(first.output).empty());
       ++i) {
    queue.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_TRUE(fixture.drives.exists(first.output));
  queue.cancel(0);
  for (int i = 0; i < 400 && queue.status()[0].state == JobState::Cancelling; ++i) {
    queue.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(queue.status()[0].state, JobState::Cancelled);
  EXPECT_FALSE(fixture.drives.exists(first.output));
  std::vector<std::string> notRun;
  for (std::size_t i = 0; i < fixture.jobs.size(); ++i) {
    if (queue.status()[i].state == JobState::NotRun) {
      notRun.push_back(fixture.jobs[i].script);
    }
  }
  EXPECT_EQ(notRun, std::vector<std::string>{"C:\\v\\a_LR.avs"});
  queue.cancelAll();
  EXPECT_EQ(runQueue(queue), "");
  for (const EncodeJob& job : fixture.jobs) {
    EXPECT_FALSE(fixture.drives.exists(job.output)) << job.output;
  }
}

#ifndef _WIN32
// Cancel never waits for the encoders: four that ignore the request to end are cancelling at once,
// and the queue's own steps see them ended after the deadline.
TEST(EncodeQueue, CancelNeverWaits) {
  QueueFixture fixture(separateWithBatch());
  ScopedEnv slow("QM_STANDIN_SECONDS", "30");
  ScopedEnv stubborn("QM_STANDIN_IGNORE_TERM", "1");
  HostJobStarter starter(fixture.drives.driveMap(), ProgramHost::Native);
  EncodeQueue queue(fixture.jobs, starter, 4);
  for (int i = 0; i < 400 && recordLines(fixture.record).size() < 8; ++i) {
    queue.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(queue.running(), 4u);
  const auto start = std::chrono::steady_clock::now();
  queue.cancelAll();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  std::vector<JobState> states;
  for (const JobStatus& status : queue.status()) {
    states.push_back(status.state);
  }
  EXPECT_EQ(states, (std::vector<JobState>{JobState::Cancelling, JobState::Cancelling,
                                           JobState::Cancelling, JobState::Cancelling,
                                           JobState::Cancelled, JobState::Cancelled}));
  // Each step is short too.
  auto longestStep = std::chrono::steady_clock::duration::zero();
  while (true) {
    const auto before = std::chrono::steady_clock::now();
    const bool active = queue.step();
    longestStep = std::max(longestStep, std::chrono::steady_clock::now() - before);
    if (!active) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_LT(longestStep, std::chrono::milliseconds(200));
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::duration<double>(EncodeQueue::kCancelSeconds + 1));
  for (std::size_t i = 0; i < fixture.jobs.size(); ++i) {
    EXPECT_EQ(queue.status()[i].state, JobState::Cancelled) << i;
    EXPECT_FALSE(fixture.drives.exists(fixture.jobs[i].output)) << fixture.jobs[i].output;
  }
}
#endif

// An encoder that prints 32 MiB without a line break: what is read of it stays within a line's
// cap, the rest of that line is dropped up to its break, and the progress after it still counts.
TEST(EncodeQueue, OutputWithoutALineBreakIsCutAtTheCap) {
  TempDrives drives;
  putStandIns(drives);
  drives.put("C:\\v\\a.avs");
  ScopedEnv length("QM_STANDIN_SECONDS", "0.2");
  ScopedEnv flood("QM_STANDIN_FLOOD", std::to_string(32L << 20));
  HostJobStarter starter(drives.driveMap(), ProgramHost::Native);
  const LaunchRequest request{"C:\\ff\\ffmpeg.exe",
                              {"-progress", "pipe:1", "-i", "a.avs", "/dev/null"},
                              "C:\\v\\",
                              "C:\\v\\a.avs.log"};
  const auto process = starter.start(request, true);
  FfmpegProgress progress;
  std::string first;
  std::size_t total = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (bool ended = false; !ended && std::chrono::steady_clock::now() < until;) {
    ended = process->poll().has_value();
    const std::string text = process->readOutput();
    total += text.size();
    if (first.size() < kOutputLineCap + 1) {
      first += text.substr(0, kOutputLineCap + 1 - first.size());
    }
    progress.feed(text);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(process->poll(), std::optional<int>(0));
  EXPECT_EQ(first, std::string(kOutputLineCap, 'x') + "\n");
  // The flood's line, then four blocks of about 250 bytes each.
  EXPECT_LT(total, kOutputLineCap + 2000);
  EXPECT_TRUE(progress.ended());
  EXPECT_DOUBLE_EQ(progress.encodedSeconds(), 10.0);
}

// --- what the user owns -------------------------------------------------------------------------

// What is at a path: "absent", "folder", or the file's text.
std::string whatIsAt(const TempDrives& drives, const std::string& path) {
  std::error_code error;
  const auto host = drives.host(path);
  if (!std::filesystem::exists(host, error)) {
    return "absent";
  }
  return std::filesystem::is_directory(host, error) ? "folder" : drives.read(path);
}

struct OwnedCase {
  std::string name;
  std::string before; // at the output before the run: "", "mine" (a file) or "folder"
  bool appearsLater;  // put there after the run's check, before the queue starts
  bool replace;       // the answer when the run asks
  std::vector<std::pair<std::string, std::string>> env; // for the stand-in
  bool cancel;                                          // cancelled once it runs
  std::optional<JobState> state;                        // nothing: the run refused
  std::string message;
  std::string after; // what is at the output in the end
  friend void PrintTo(const OwnedCase& c, std::ostream* os) { *os << c.name; }
};

class OwnedOutputTest : public ::testing::TestWithParam<OwnedCase> {};

const char* const kOwnedOutput = "C:\\v\\a_LR.mp4";
const char* const kOwnedLogHead = "The end of its log \"C:\\v\\a_LR.avs.log\":\n"
                                  "  ffmpeg version N-standin\n"
                                  "  Input #0, avisynth, from 'a_LR.avs':\n"
                                  "    Duration: 00:00:10.00, start: 0.000000, bitrate: 0 kb/s";
const char* const kKept = "\"C:\\v\\a_LR.mp4\" was there before it started and is kept.";
const char* const kWhole = "header\nquarter\nquarter\nquarter\nquarter\n";

// One encode of a pair with a file, a folder or nothing at its output: the run decides before
// its first file whether it may be replaced; a job that fails or is cancelled removes only what
// it wrote; a job is done only when its output is there.
TEST_P(OwnedOutputTest, NothingTheUserOwnsIsLost) {
  const OwnedCase& c = GetParam();
#ifdef _WIN32
  if (c.before == "link") {
    GTEST_SKIP() << "a symbolic link needs a privilege on Windows";
  }
#endif
  TempDrives drives;
  putStandIns(drives);
  ScopedEnv asks("QM_STANDIN_ASKS", "1");
  ScopedEnv length("QM_STANDIN_SECONDS", c.cancel ? "30" : "0.3");
  std::vector<std::unique_ptr<ScopedEnv>> env;
  for (const auto& [name, value] : c.env) {
    env.push_back(std::make_unique<ScopedEnv>(name.c_str(), value));
  }
  const auto put = [&] {
    if (c.before == "folder") {
      drives.makeFolder(kOwnedOutput);
    } else if (c.before == "link") {
      // A link to the user's file elsewhere, which an encoder would open and write into.
      drives.put("C:\\elsewhere\\mine.mp4", "mine");
      drives.makeFolder("C:\\v");
      std::filesystem::create_symlink(drives.host("C:\\elsewhere\\mine.mp4"),
                                      drives.host(kOwnedOutput));
    } else if (!c.before.empty()) {
      drives.put(kOwnedOutput, c.before);
    }
  };
  if (!c.appearsLater) {
    put();
  }
  ConversionOptions o = handoffOptions();
  o.RadioGroup_Output_Format = 1;
  o.CheckBox_ffmpeg_make = true;
  putEncoders(drives);
  RunHarness harness(drives);
  harness.encodeQueue = true;
  harness.answer(std::vector<std::string>{"C:\\v\\a_L.avi"}, "clip");
  harness.answer(std::vector<std::string>{"C:\\v\\a_R.avi"}, "clip");
  std::vector<std::string> asked;
  harness.replaceOutputs = [&](const std::vector<std::string>& existing) {
    asked = existing;
    return c.replace;
  };
  std::optional<JobState> state;
  std::string message;
  try {
    const RunOutcome outcome = harness.run(o);
    if (c.appearsLater) {
      put();
    }
    HostJobStarter starter(drives.driveMap(), ProgramHost::Native);
    EncodeQueue queue(outcome.encodeJobs, starter, 1);
    if (c.cancel) {
      for (int i = 0; i < 20; ++i) {
        queue.step();
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
      queue.cancelAll();
    }
    EXPECT_EQ(runQueue(queue), "");
    ASSERT_EQ(queue.status().size(), 1u);
    state = queue.status()[0].state;
    message = queue.status()[0].message;
  } catch (const UserError& error) {
    message = error.what();
    EXPECT_EQ(harness.writes, std::vector<std::string>{});
  }
  EXPECT_EQ(asked, c.before.empty() || c.appearsLater ? std::vector<std::string>{}
                                                      : std::vector<std::string>{kOwnedOutput});
  EXPECT_EQ(state, c.state);
  EXPECT_EQ(message, c.message);
  EXPECT_EQ(whatIsAt(drives, kOwnedOutput), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Queue, OwnedOutputTest,
    ::testing::Values(
        // An output that exists stops the run before its first file unless replacing it is
        // allowed.
        OwnedCase{"ExistingOutputRefused",
                  "mine",
                  false,
                  false,
                  {},
                  false,
                  std::nullopt,
                  "The encode queue would write over a file that exists: \"C:\\v\\a_LR.mp4\". "
                  "Nothing was written. Move or rename what is there, or choose another video "
                  "extension.",
                  "mine"},
        OwnedCase{"ReplaceAllowed",
                  "mine",
                  false,
                  true,
                  {},
                  false,
                  JobState::Done,
                  "ended with exit status 0.",
                  kWhole},
        // A file that comes after the check: the job does not start, and the file stays.
        OwnedCase{"AppearsAfterTheCheck",
                  "mine",
                  true,
                  false,
                  {},
                  false,
                  JobState::Failed,
                  "was not started: \"C:\\v\\a_LR.mp4\" is there now, and the encoder would "
                  "write over it (only the files named before the run's first file may be "
                  "replaced). It is kept. Move or rename it, and run this encode again.",
                  "mine"},
        // Cancelled before the encoder opened its output: the user's file is untouched.
        OwnedCase{"CancelBeforeTheOutputIsOpened",
                  "mine",
                  false,
                  true,
                  {{"QM_STANDIN_OPEN_AFTER", "30"}},
                  true,
                  JobState::Cancelled,
                  std::string("was cancelled. ") + kKept,
                  "mine"},
        // A folder of the output's name is never removed.
        OwnedCase{"FolderOfThatName",
                  "folder",
                  false,
                  true,
                  {},
                  true,
                  JobState::Cancelled,
                  std::string("was cancelled. ") + kKept,
                  "folder"},
        // What a failed job wrote is a fragment, and goes.
        OwnedCase{"FragmentOfAFailedJob",
                  "",
                  false,
                  false,
                  {{"QM_STANDIN_FAIL", "a_LR"}},
                  false,
                  JobState::Failed,
                  std::string("ended with exit status 3. ") + kOwnedLogHead +
                      "\n  a_LR.avs: Invalid data found when processing input",
                  "absent"},
        // Exit status 0 and no output (as when Windows reads the name as a device): failed.
        OwnedCase{"DoneOnlyWithItsOutput",
                  "",
                  false,
                  false,
                  {{"QM_STANDIN_NO_OUTPUT", "1"}},
                  false,
                  JobState::Failed,
                  std::string("ended with exit status 0, but its output \"C:\\v\\a_LR.mp4\" is "
                              "not there. ") +
                      kOwnedLogHead,
                  "absent"},
        // Exit status 0 with the file that was there before untouched: no result either.
        OwnedCase{"DoneOnlyWhenItWroteItsOutput",
                  "mine",
                  false,
                  true,
                  {{"QM_STANDIN_NO_OUTPUT", "1"}},
                  false,
                  JobState::Failed,
                  std::string("ended with exit status 0, but it did not write its output "
                              "\"C:\\v\\a_LR.mp4\". ") +
                      kKept + " " + kOwnedLogHead,
                  "mine"},
        // An output that is a link: the encoder would write into the file it leads to.
        OwnedCase{"LinkedOutputRefused",
                  "link",
                  false,
                  true,
                  {},
                  false,
                  std::nullopt,
                  "Cannot replace \"C:\\v\\a_LR.mp4\": it is a link, and the encoder would "
                  "write into the file it leads to. Nothing was written. Remove the link, or "
                  "choose another video extension.",
                  "mine"}),
    [](const auto& info) { return info.param.name; });

// --- one queue per output ------------------------------------------------------------------------

// One run of a pair that plans its encode for the queue (outputs that exist are replaced).
RunOutcome plannedPair(TempDrives& drives, std::vector<std::string>& writes) {
  ConversionOptions o = handoffOptions();
  o.RadioGroup_Output_Format = 1;
  o.CheckBox_ffmpeg_make = true;
  putEncoders(drives);
  RunHarness harness(drives);
  harness.encodeQueue = true;
  harness.answer(std::vector<std::string>{"C:\\v\\a_L.avi"}, "clip");
  harness.answer(std::vector<std::string>{"C:\\v\\a_R.avi"}, "clip");
  harness.replaceOutputs = [](const std::vector<std::string>&) { return true; };
  try {
    return harness.run(o);
  } catch (...) {
    writes = harness.writes;
    throw;
  }
}

std::string heldMessage(long pid) {
  return "Cannot encode to \"C:\\v\\a_LR.mp4\": another run of Quillmere (process " +
         std::to_string(pid) +
         ") encodes to it now. Nothing was written. Wait until that run has ended, or cancel it.";
}

// What a second run says while the first holds the locks of its queue; empty: it went on.
std::string secondRun(TempDrives& drives) {
  std::vector<std::string> writes;
  try {
    plannedPair(drives, writes);
  } catch (const UserError& error) {
    EXPECT_EQ(writes, std::vector<std::string>{});
    return error.what();
  }
  return "";
}

long thisProcess() {
#ifdef _WIN32
  return static_cast<long>(::GetCurrentProcessId());
#else
  return static_cast<long>(::getpid());
#endif
}

// A run whose queue would write what another run's queue writes stops before its first file,
// naming the file and the other run, from the other run's planning until its queue has ended.
TEST(OneQueuePerOutput, ASecondRunStopsWhileTheFirstQueueLives) {
  TempDrives drives;
  putStandIns(drives);
  ScopedEnv length("QM_STANDIN_SECONDS", "0.2");
  std::vector<std::string> writes;
  RunOutcome first = plannedPair(drives, writes);
  ASSERT_EQ(first.encodeJobs.size(), 1u);
  // Planned, nothing started yet.
  EXPECT_EQ(secondRun(drives), heldMessage(thisProcess()));
  HostJobStarter starter(drives.driveMap(), ProgramHost::Native);
  {
    EncodeQueue queue(first.encodeJobs, starter, 1, std::move(first.encodeLocks));
    queue.step();
    EXPECT_EQ(queue.status()[0].state, JobState::Running);
    EXPECT_EQ(secondRun(drives), heldMessage(thisProcess()));
    ASSERT_EQ(runQueue(queue), "");
    EXPECT_EQ(queue.status()[0].state, JobState::Done);
    // Ended, the queue (still shown) holds nothing.
    EXPECT_EQ(secondRun(drives), "");
  }
  EXPECT_EQ(drives.read("C:\\v\\a_LR.mp4"), kWhole);
}

#ifndef _WIN32
// --- nothing outlives its job
// ---------------------------------------------------------------------

struct OrphanCase {
  std::string name;
  std::string child;  // QM_STANDIN_CHILD
  std::string ending; // "end": the job ends; "cancel"; or the signal the program is killed by
  friend void PrintTo(const OrphanCase& c, std::ostream* os) { *os << c.name; }
};

class NoOrphanTest : public ::testing::TestWithParam<OrphanCase> {};

// Every process a job starts ends with the job, when it ends, when it is cancelled and when the
// program that runs the queue ends in any way, a child in a session of its own (as Wine starts a
// detached process) included.
TEST_P(NoOrphanTest, EveryProcessOfAJobEndsWithIt) {
  const OrphanCase& c = GetParam();
  ConversionOptions o = handoffOptions();
  o.RadioGroup_Output_Format = 1;
  o.CheckBox_ffmpeg_make = true;
  TempDrives drives;
  putStandIns(drives);
  const std::filesystem::path record = drives.root() / "record.txt";
  ScopedEnv recording("QM_STANDIN_RECORD", record.string());
  ScopedEnv length("QM_STANDIN_SECONDS", c.ending == "end" ? "0.3" : "30");
  ScopedEnv child("QM_STANDIN_CHILD", c.child);
  std::vector<std::string> writes;
  RunOutcome planned = plannedPair(drives, writes);
  const auto recorded = [&] {
    std::vector<std::string> pids;
    for (const std::string& line : recordLines(record)) {
      for (const char* tag : {"child ", "self "}) {
        if (line.starts_with(tag)) {
          pids.push_back(line.substr(std::strlen(tag)));
        }
      }
    }
    return pids;
  };
  const auto waitForBoth = [&] {
    for (int i = 0; i < 400 && recorded().size() < 2; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  HostJobStarter starter(drives.driveMap(), ProgramHost::Native);
  if (c.ending == "end" || c.ending == "cancel") {
    EncodeQueue queue(planned.encodeJobs, starter, 1, std::move(planned.encodeLocks));
    queue.step();
    waitForBoth();
    if (c.ending == "cancel") {
      queue.cancelAll();
    }
    EXPECT_EQ(runQueue(queue), "");
    EXPECT_EQ(queue.status()[0].state, c.ending == "end" ? JobState::Done : JobState::Cancelled);
  } else {
    // The queue runs in a process of its own, which is then killed.
    const pid_t runner = ::fork();
    if (runner == 0) {
      EncodeQueue queue(planned.encodeJobs, starter, 1);
      while (queue.step()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      ::_exit(0);
    }
    waitForBoth();
    ::kill(runner, c.ending == "SIGKILL" ? SIGKILL : SIGTERM);
    int status = 0;
    ::waitpid(runner, &status, 0);
  }
  const std::vector<std::string> pids = recorded();
  ASSERT_EQ(pids.size(), 2u);
  for (const std::string& pid : pids) {
    bool gone = false;
    for (int i = 0; i < 300 && !(gone = processGone(pid)); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << pid;
    if (!gone) {
      ::kill(static_cast<pid_t>(std::stol(pid)), SIGKILL);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Queue, NoOrphanTest,
    ::testing::Values(OrphanCase{"DetachedChildEndsWithItsJob", "detached", "end"},
                      OrphanCase{"DetachedChildEndsWithACancel", "detached", "cancel"},
                      OrphanCase{"ProgramKilled", "1", "SIGKILL"},
                      OrphanCase{"ProgramKilledDetachedChild", "detached", "SIGKILL"},
                      OrphanCase{"ProgramTerminated", "detached", "SIGTERM"}),
    [](const auto& info) { return info.param.name; });

// The system ends the locks of a process that is killed.
TEST(OneQueuePerOutput, TheLocksOfAKilledRunEndWithIt) {
  TempDrives drives;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    std::vector<std::string> writes;
    const RunOutcome planned = plannedPair(drives, writes);
    (void)!::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_EQ(secondRun(drives), heldMessage(static_cast<long>(holder)));
  ::kill(holder, SIGKILL);
  int status = 0;
  ::waitpid(holder, &status, 0);
  EXPECT_EQ(secondRun(drives), "");
  ::close(ready[0]);
  ::close(ready[1]);
}
#endif

// --- outputs as Windows and Wine open them ------------------------------------------------------

struct CaseVariantCase {
  std::string name;
  std::string parameters;
  std::vector<std::string> there; // files there before the run
  bool replace;                   // the answer when the run asks
  std::vector<std::string> asked;
  std::string message;              // empty: the run went on
  std::vector<std::string> choices; // then the "-n" or "-y" of each job, in order
  friend void PrintTo(const CaseVariantCase& c, std::ostream* os) { *os << c.name; }
};

class CaseVariantTest : public ::testing::TestWithParam<CaseVariantCase> {};

// Windows and Wine open a name whatever its letter case: a file whose name differs from an
// output's only in case is that output. It is named where the run asks, and only the outputs
// named there may be replaced.
TEST_P(CaseVariantTest, AnOutputIsFoundInAnyLetterCase) {
  const CaseVariantCase& c = GetParam();
  TempDrives drives;
  for (const std::string& file : c.there) {
    drives.put(file, "mine");
  }
  ConversionOptions o = handoffOptions();
  o.RadioGroup_Output_Format = 1;
  o.CheckBox_ffmpeg_make = true;
  o.Edit_coding_presets = c.parameters;
  putEncoders(drives);
  RunHarness harness(drives);
  harness.encodeQueue = true;
  harness.answer(kThreePairs.left, "clip");
  harness.answer(kThreePairs.right, "clip");
  std::vector<std::string> asked;
  harness.replaceOutputs = [&](const std::vector<std::string>& existing) {
    asked = existing;
    return c.replace;
  };
  std::string message;
  std::vector<std::string> choices;
  try {
    const RunOutcome outcome = harness.run(o);
    for (const EncodeJob& job : outcome.encodeJobs) {
      const auto& args = job.request.arguments;
      const auto choice = std::find_if(args.begin(), args.end(), [](const std::string& arg) {
        return arg == "-n" || arg == "-y";
      });
      choices.push_back(choice == args.end() ? "" : *choice);
    }
  } catch (const UserError& error) {
    message = error.what();
    EXPECT_EQ(harness.writes, std::vector<std::string>{});
  }
  EXPECT_EQ(asked, c.asked);
  EXPECT_EQ(message, c.message);
  EXPECT_EQ(choices, c.choices);
  for (const std::string& file : c.there) {
    EXPECT_EQ(drives.read(file), "mine") << file;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Queue, CaseVariantTest,
    ::testing::Values(
        // "-y" in the parameters makes ffmpeg write over what is there without asking.
        CaseVariantCase{"YInTheParametersOverACaseVariant",
                        "-c:v libx264 -y",
                        {"C:\\v\\B_lr.MP4"},
                        false,
                        {"C:\\v\\B_lr.MP4"},
                        "The encode queue would write over a file that exists: "
                        "\"C:\\v\\B_lr.MP4\". Nothing was written. Move or rename what is there, "
                        "or choose another video extension.",
                        {}},
        // Replacing covers the outputs named, a case variant among them, and no other.
        CaseVariantCase{"ReplaceCoversOnlyTheOutputsNamed",
                        "-c:v libx264",
                        {"C:\\v\\a_LR.mp4", "C:\\v\\B_LR.mp4"},
                        true,
                        {"C:\\v\\a_LR.mp4", "C:\\v\\B_LR.mp4"},
                        "",
                        {"-y", "-y", "-n"}}),
    [](const auto& info) { return info.param.name; });

struct LaterVariantCase {
  std::string name;
  bool virtualDub;                // the encodes are VirtualDub's, else ffmpeg's with "-y"
  std::vector<std::string> there; // there before the run, which may replace them
  std::vector<std::string> gone;  // removed after the run's check, before the queue starts
  std::vector<std::string> later; // put there then
  std::vector<JobState> states;
  std::string message; // of the one job that failed; empty: none did
  friend void PrintTo(const LaterVariantCase& c, std::ostream* os) { *os << c.name; }
};

class LaterVariantTest : public ::testing::TestWithParam<LaterVariantCase> {};

// What comes at an output between the run's check and the start of its job, in any letter case,
// keeps that job from starting unless it is the very file that the run may replace; the other
// jobs go on.
TEST_P(LaterVariantTest, AJobStartsOnlyOverWhatTheRunMayReplace) {
  const LaterVariantCase& c = GetParam();
  TempDrives drives;
  putStandIns(drives);
  ScopedEnv length("QM_STANDIN_SECONDS", "0.2");
  for (const std::string& file : c.there) {
    drives.put(file, "mine");
  }
  ConversionOptions o = handoffOptions();
  o.RadioGroup_Output_Format = 1;
  o.CheckBox_ffmpeg_make = !c.virtualDub;
  o.CheckBox_VD_MakeJobs = c.virtualDub;
  o.Edit_coding_presets = "-c:v libx264 -y";
  drives.put("C:\\vd\\deint.vcf", crlf(kDeintVcf));
  drives.put("C:\\vd\\separate.vcf", crlf(kSeparateVcf));
  drives.put("C:\\vd\\lr.vcf", crlf(kLRVcf));
  drives.makeFolder("D:\\vd2");
  RunHarness harness(drives);
  harness.encodeQueue = true;
  harness.answer(kThreePairs.left, "clip");
  harness.answer(kThreePairs.right, "clip");
  harness.replaceOutputs = [](const std::vector<std::string>&) { return true; };
  const RunOutcome outcome = harness.run(o);
  for (const std::string& file : c.gone) {
    std::filesystem::remove(drives.host(file));
  }
  for (const std::string& file : c.later) {
    drives.put(file, "mine");
  }
  HostJobStarter starter(drives.driveMap(), ProgramHost::Native);
  EncodeQueue queue(outcome.encodeJobs, starter, 1);
  ASSERT_EQ(runQueue(queue), "");
  std::vector<JobState> states;
  std::string message;
  for (const JobStatus& status : queue.status()) {
    states.push_back(status.state);
    if (status.state == JobState::Failed) {
      message = status.message;
    }
  }
  EXPECT_EQ(states, c.states);
  EXPECT_EQ(message, c.message);
  for (const std::string& file : c.later) {
    EXPECT_EQ(drives.read(file), "mine") << file;
  }
#ifndef _WIN32
  // The job that did not start wrote nothing under its own name either (a system that tells
  // letter case apart keeps both names).
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i] == JobState::Failed) {
      EXPECT_EQ(whatIsAt(drives, outcome.encodeJobs[i].output), "absent");
    }
  }
#endif
}

std::string notStarted(const std::string& file) {
  return "was not started: \"" + file +
         "\" is there now, and the encoder would write over it (only the files named before the "
         "run's first file may be replaced). It is kept. Move or rename it, and run this encode "
         "again.";
}

INSTANTIATE_TEST_SUITE_P(
    Queue, LaterVariantTest,
    ::testing::Values(LaterVariantCase{"FfmpegOverACaseVariant",
                                       false,
                                       {},
                                       {},
                                       {"C:\\v\\B_LR.mp4"},
                                       {JobState::Done, JobState::Failed, JobState::Done},
                                       notStarted("C:\\v\\B_LR.mp4")},
                      // VirtualDub writes over what is there whatever it is told.
                      LaterVariantCase{"VirtualDubOverACaseVariant",
                                       true,
                                       {},
                                       {},
                                       {"C:\\v\\A_LR.avi"},
                                       {JobState::Failed, JobState::Done, JobState::Done},
                                       notStarted("C:\\v\\A_LR.avi")},
                      // The file the run may replace gave way to another in another letter case.
                      LaterVariantCase{"ReplacedFileGaveWayToAVariant",
                                       false,
                                       {"C:\\v\\c_LR.mp4"},
                                       {"C:\\v\\c_LR.mp4"},
                                       {"C:\\v\\C_lr.mp4"},
                                       {JobState::Done, JobState::Done, JobState::Failed},
                                       notStarted("C:\\v\\C_lr.mp4")},
                      LaterVariantCase{"TheFileTheRunMayReplace",
                                       false,
                                       {"C:\\v\\a_LR.mp4"},
                                       {},
                                       {},
                                       {JobState::Done, JobState::Done, JobState::Done},
                                       ""}),
    [](const auto& info) { return info.param.name; });

#ifndef _WIN32
// --- one lock for every writer -------------------------------------------------------------------

// A bind mount of the host folder `from` on `to` (made), undone when it goes.
class BindMount {
public:
  BindMount(const std::filesystem::path& from, const std::filesystem::path& to) : m_to(to) {
    std::filesystem::create_directories(to);
    m_made = ::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) == 0;
  }
  ~BindMount() {
    if (m_made) {
      ::umount2(m_to.c_str(), MNT_DETACH);
    }
  }
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;
  bool made() const { return m_made; }

private:
  std::filesystem::path m_to;
  bool m_made = false;
};

struct WriterCase {
  std::string name;
  std::function<void(ConversionOptions&)> change; // the second run's options over the first's
  bool queue;          // the second run encodes with the queue; else it starts its encoders
  std::string folder;  // where the second run finds the pairs: C:\v, or D:\link or D:\bound,
                       // a linked folder and a bind mount of C:\v
  std::string message; // "{pid}": this process
  friend void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }
};

class OneLockForEveryWriterTest : public ::testing::TestWithParam<WriterCase> {};

// While the first run's queue encodes three pairs one after another, a second run that would
// write one of its files, encode to one of its outputs or rewrite a script that one of its
// waiting jobs will read stops before its first file, naming the file and the first run's
// process, whichever way it starts its encoders and whichever path reaches the files.
TEST_P(OneLockForEveryWriterTest, ASecondRunStopsBeforeItsFirstFile) {
  const WriterCase& c = GetParam();
  TempDrives drives;
  putStandIns(drives);
  ScopedEnv length("QM_STANDIN_SECONDS", "30");
  ConversionOptions first = handoffOptions();
  first.RadioGroup_Output_Format = 1;
  first.CheckBox_ffmpeg_make = true;
  first.Edit_Video_Extension = ".avi";
  std::vector<std::string> written;
  RunOutcome planned = runWith(drives, first, kThreePairs, nullptr, written, true);
  ASSERT_EQ(planned.encodeJobs.size(), 3u);
  HostJobStarter starter(drives.driveMap(), ProgramHost::Native);
  EncodeQueue queue(planned.encodeJobs, starter, 1, std::move(planned.encodeLocks));
  queue.step();
  ASSERT_EQ(queue.status()[0].state, JobState::Running);

  std::optional<BindMount> bound;
  if (c.folder == "D:\\link") {
    std::filesystem::create_directory_symlink(drives.host("C:\\v"), drives.host("D:\\link"));
  } else if (c.folder == "D:\\bound") {
    bound.emplace(drives.host("C:\\v"), drives.host("D:\\bound"));
    if (!bound->made()) {
      queue.cancelAll();
      runQueue(queue);
      GTEST_SKIP() << "a bind mount cannot be made here (it needs root)";
    }
  }
  ConversionOptions second = first;
  c.change(second);
  RunHarness harness(drives);
  harness.encodeQueue = c.queue;
  harness.folders = {};
  harness.replaceOutputs = [](const std::vector<std::string>&) { return true; };
  for (const char* view : {"_L.avi", "_R.avi"}) {
    std::vector<std::string> files;
    for (const char* stem : {"a", "b", "c"}) {
      files.push_back(c.folder + "\\" + stem + view);
    }
    harness.dialogs.answer(files);
  }
  RecordingLauncher launcher;
  std::string message;
  try {
    harness.run(second, c.queue ? nullptr : &launcher);
  } catch (const UserError& error) {
    message = error.what();
  }
  queue.cancelAll();
  EXPECT_EQ(runQueue(queue), "");
  std::string expected = c.message;
  expected.replace(expected.find("{pid}"), 5, std::to_string(thisProcess()));
  EXPECT_EQ(message, expected);
  EXPECT_EQ(harness.writes, std::vector<std::string>{});
  EXPECT_EQ(launcher.launches.size(), 0u);
}

const char* const kEncodesTo =
    "Cannot encode to \"C:\\v\\a_LR.avi\": another run of Quillmere (process {pid}) encodes to "
    "it now. Nothing was written. Wait until that run has ended, or cancel it.";

INSTANTIATE_TEST_SUITE_P(
    Runs, OneLockForEveryWriterTest,
    ::testing::Values(
        // The batch file started, "-y" in its parameters: its ffmpeg would write over the file
        // the queue writes.
        WriterCase{"StartedBatchFile",
                   [](ConversionOptions& o) {
                     o.CheckBox_Execute_ffmpeg = true;
                     o.Edit_coding_presets += " -y";
                   },
                   false, "C:\\v", kEncodesTo},
        // VirtualDub writes over what is there whatever it is told.
        WriterCase{"StartedVirtualDub",
                   [](ConversionOptions& o) {
                     o.CheckBox_ffmpeg_make = false;
                     o.CheckBox_VD_MakeJobs = true;
                     o.CheckBox_Execute_VD = true;
                   },
                   false, "C:\\v", kEncodesTo},
        // Scripts only, with other options: the queue's waiting jobs would encode them.
        WriterCase{"ScriptsOnly",
                   [](ConversionOptions& o) {
                     o.CheckBox_ffmpeg_make = false;
                     o.Edit_Offset = "25";
                     o.CheckBox_HML = true;
                   },
                   false, "C:\\v",
                   "Cannot write \"C:\\v\\a_LR.avs\": another run of Quillmere (process {pid}) "
                   "uses it now (it writes it, or its encoders read or write it). Nothing was "
                   "written. Wait until that run has ended, or cancel it."},
        WriterCase{"QueueThroughALinkedFolder", [](ConversionOptions&) {}, true, "D:\\link",
                   "Cannot encode to \"D:\\link\\a_LR.avi\": another run of Quillmere (process "
                   "{pid}) encodes to it now. Nothing was written. Wait until that run has "
                   "ended, or cancel it."},
        WriterCase{"QueueThroughABindMount", [](ConversionOptions&) {}, true, "D:\\bound",
                   "Cannot encode to \"D:\\bound\\a_LR.avi\": another run of Quillmere (process "
                   "{pid}) encodes to it now. Nothing was written. Wait until that run has "
                   "ended, or cancel it."}),
    [](const auto& info) { return info.param.name; });

struct PassFilesCase {
  std::string name;
  // The first run's options over an ffmpeg queue's, and its pairs; then the second run's, which
  // starts its batch file.
  std::function<void(ConversionOptions&)> first;
  Inputs firstPairs;
  std::function<void(ConversionOptions&)> second;
  Inputs secondPairs;
  std::string message; // "{pid}": this process
  friend void PrintTo(const PassFilesCase& c, std::ostream* os) { *os << c.name; }
};

class PassFilesLockTest : public ::testing::TestWithParam<PassFilesCase> {};

// While the first run's queue is planned, a second run with other scripts and outputs whose
// encodes would write a file that the first run's encodes write and read again (a Deshaker log,
// a histogram) stops before its first file, naming that file and the first run's process.
TEST_P(PassFilesLockTest, ASecondRunStopsBeforeItsFirstFile) {
  const PassFilesCase& c = GetParam();
  TempDrives drives;
  ConversionOptions first = handoffOptions();
  first.CheckBox_ffmpeg_make = true;
  c.first(first);
  std::vector<std::string> written;
  const RunOutcome planned = runWith(drives, first, c.firstPairs, nullptr, written, true);
  ASSERT_FALSE(planned.encodeJobs.empty());
  ConversionOptions second = handoffOptions();
  second.CheckBox_ffmpeg_make = true;
  second.CheckBox_Execute_ffmpeg = true;
  c.second(second);
  RecordingLauncher launcher;
  written.clear();
  std::string message;
  try {
    runWith(drives, second, c.secondPairs, &launcher, written);
  } catch (const UserError& error) {
    message = error.what();
  }
  std::string expected = c.message;
  expected.replace(expected.find("{pid}"), 5, std::to_string(thisProcess()));
  EXPECT_EQ(message, expected);
  EXPECT_EQ(written, std::vector<std::string>{});
  EXPECT_EQ(launcher.launches.size(), 0u);
}

std::string usedBy(const std::string& file) {
  return "Cannot write \"" + file +
         "\": another run of Quillmere (process {pid}) uses it now (it writes it, or its encoders "
         "read or write it). Nothing was written. Wait until that run has ended, or cancel it.";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PassFilesLockTest,
    ::testing::Values(
        // Three pairs side by side, matched in colour; then the first of them over and under:
        // its histogram script, batch file, scripts and outputs have other names.
        PassFilesCase{"Histograms",
                      [](ConversionOptions& o) {
                        o.RadioGroup_Output_Format = 1;
                        o.RadioGroup_Colour_Match = 1;
                      },
                      kThreePairs,
                      [](ConversionOptions& o) {
                        o.RadioGroup_Output_Format = 2;
                        o.RadioGroup_Colour_Match = 1;
                      },
                      {{"C:\\v\\a_L.avi"}, {"C:\\v\\a_R.avi"}},
                      usedBy("C:\\v\\Hist_a_L.txt")},
        // Separate outputs stabilised, the right view in a folder of its own: its Deshaker log
        // lies in the left view's folder. Then the right view's name in that folder as the left
        // view of a single output, encoded to another extension: the same log, but other
        // scripts and outputs.
        PassFilesCase{"DeshakerLog",
                      [](ConversionOptions& o) {
                        o.RadioGroup_Output_Format = 0;
                        o.CheckBox_Deshake = true;
                      },
                      {{"C:\\v\\a_L.avi"}, {"C:\\w\\a_R.avi"}},
                      [](ConversionOptions& o) {
                        o.RadioGroup_Output_Format = 3;
                        o.CheckBox_Deshake = true;
                        o.Edit_Video_Extension = ".mkv";
                      },
                      {{"C:\\v\\a_R.avi"}, {"C:\\w\\x_R.avi"}},
                      usedBy("C:\\v\\Deshaker_a_R.log")}),
    [](const auto& info) { return info.param.name; });

// --- the queue's outputs are its own -------------------------------------------------------------

// The program that runs the queue is killed while a job writes its output: what the job wrote
// goes with it, so that the next run finds nothing of it (a file replaced was no longer the
// user's once the job began to write it).
TEST(KilledQueue, WhatAJobHadWrittenGoesWithIt) {
  for (const bool before : {false, true}) {
    SCOPED_TRACE(before ? "replacing a file" : "a new file");
    TempDrives drives;
    putStandIns(drives);
    if (before) {
      drives.put("C:\\v\\a_LR.mp4", "mine");
    }
    ScopedEnv length("QM_STANDIN_SECONDS", "30");
    std::vector<std::string> writes;
    RunOutcome planned = plannedPair(drives, writes);
    const pid_t runner = ::fork();
    if (runner == 0) {
      HostJobStarter starter(drives.driveMap(), ProgramHost::Native);
      EncodeQueue queue(planned.encodeJobs, starter, 1, std::move(planned.encodeLocks));
      while (queue.step()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      ::_exit(0);
    }
    // The stand-in writes "header" at once, then a quarter every 7.5 seconds.
    for (int i = 0; i < 500 && whatIsAt(drives, "C:\\v\\a_LR.mp4") != "header\n"; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(whatIsAt(drives, "C:\\v\\a_LR.mp4"), "header\n");
    ::kill(runner, SIGKILL);
    int status = 0;
    ::waitpid(runner, &status, 0);
    std::string after;
    for (int i = 0; i < 400 && (after = whatIsAt(drives, "C:\\v\\a_LR.mp4")) != "absent"; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(after, "absent");
  }
}
#endif

} // namespace
} // namespace qm::test
