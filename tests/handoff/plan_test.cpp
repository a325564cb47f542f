/*
 * Checks the hand-off plan of whole runs. Each case applies its own options on top of
 * handoffOptions, then runs runWith with or without a recording launcher and with or without the
 * encode queue. It compares the plan's files (path, code page, pair), starts and queued jobs with
 * the expected lists. It also checks that each planned file's text is what the drives hold, and
 * that the run wrote files in the plan's order.
 */
#include "runfixture.h"

#include "handoff/handoffplan.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// A file of a plan without its text, which the whole-file tests check.
struct FileRow {
  std::string path;
  int codePage;
  // Pair of the file; in these cases it counts from 1, and files outside a pair, such as the batch
  // file, job lists and .vcf files, carry 0.
  int pair;

  // Defaulted equality over all three fields lets EXPECT_EQ compare whole vectors of rows.
  bool operator==(const FileRow&) const = default;
};

// Lets gtest print a row readably in failure messages.
void PrintTo(const FileRow& row, std::ostream* out) {
  *out << row.path << " (code page " << row.codePage << ", pair " << row.pair << ")";
}

// The expected starts are non-empty only in a launching case, and the expected jobs only in a
// queueing case.
struct PlanCase {
  std::string name;
  std::function<void(ConversionOptions&)> set;
  Inputs inputs;
  bool launch;
  bool queue;
  std::vector<FileRow> files;
  std::vector<PlannedStart> starts;
  std::vector<EncodeJob> jobs;
};

// The left list and the right list, matched by position: a_L with a_R, b_L with b_R.
const Inputs kTwoPairs{{"C:\\v\\a_L.avi", "C:\\v\\b_L.avi"}, {"C:\\v\\a_R.avi", "C:\\v\\b_R.avi"}};
const Inputs kOnePair{{"C:\\v\\a_L.avi"}, {"C:\\v\\a_R.avi"}};

// Turns on both making and executing for ffmpeg and for VirtualDub jobs; every case builds on it.
void sideBySideWithBoth(ConversionOptions& o) {
  o.RadioGroup_Output_Format = 1;
  o.CheckBox_ffmpeg_make = true;
  o.CheckBox_Execute_ffmpeg = true;
  o.CheckBox_VD_MakeJobs = true;
  o.CheckBox_Execute_VD = true;
}

// Builds an expected VirtualDub queue job: VirtualDub runs with /s on the job's .vcf by bare name
// from C:\v\, and its log sits beside the script. `call` becomes jobCall, and `dependsOn` lists
// the indices of jobs that must finish first.
EncodeJob virtualDubJob(const std::string& script, const std::string& name,
                        const std::string& output, std::size_t call,
                        std::vector<std::size_t> dependsOn = {}) {
  EncodeJob job;
  job.kind = EncoderKind::VirtualDub;
  job.script = script;
  job.request = {
      "C:\\vd\\VirtualDub.exe", {"/s", name + ".vdub.vcf", "/x"}, "C:\\v\\", script + ".vdub.log"};
  job.output = output;
  job.jobScript = script + ".vdub.vcf";
  job.jobCall = call;
  job.dependsOn = std::move(dependsOn);
  return job;
}

// What one run hands on: each file with the code page it is written in and its pair, the starts
// with what each waits for, and the encode queue's jobs.
TEST(HandoffPlan, ListsTheFilesStartsAndJobsOfARun) {
  // In the first case the batch file's start comes last, with its third field true, behind the two
  // VirtualDub starts; in the second it comes first.
  const PlanCase cases[] = {
      {"two pairs deinterlaced, started, two VirtualDubs and colour matching",
       [](ConversionOptions& o) {
         sideBySideWithBoth(o);
         o.CheckBox_Output_DI = true;
         o.CheckBox_2VD = true;
         // Colour matching adds Hist_b_L.avs after the job lists.
         o.RadioGroup_Colour_Match = 1;
       },
       kTwoPairs,
       true,
       false,
       {{"C:\\v\\DI_a_L.avs", 1252, 1},
        {"C:\\v\\DI_a_R.avs", 1252, 1},
        {"C:\\v\\a_LR.avs", 1252, 1},
        {"C:\\v\\DI_b_L.avs", 1252, 2},
        {"C:\\v\\DI_b_R.avs", 1252, 2},
        {"C:\\v\\b_LR.avs", 1252, 2},
        {"C:\\v\\b_LR.bat", 437, 0},
        {"C:\\vd\\VirtualDub.jobs", 1252, 0},
        {"D:\\vd2\\VirtualDub.jobs", 1252, 0},
        {"C:\\v\\Hist_b_L.avs", 1252, 0}},
       {{EncoderKind::VirtualDub,
         {"C:\\vd\\VirtualDub.exe", {"/r", "/x"}, "C:\\vd\\", "C:\\vd\\VirtualDub.log"}},
        {EncoderKind::VirtualDub,
         {"D:\\vd2\\VirtualDub.exe", {"/r", "/x"}, "D:\\vd2\\", "D:\\vd2\\VirtualDub.log"}},
        {EncoderKind::Ffmpeg, {"C:\\v\\b_LR.bat", {}, "C:\\v\\", "C:\\v\\b_LR.log"}, true}},
       {}},
      {"one pair without deinterlacing: the batch file first",
       sideBySideWithBoth,
       kOnePair,
       true,
       false,
       {{"C:\\v\\a_LR.avs", 1252, 1},
        {"C:\\v\\a_LR.bat", 437, 0},
        {"C:\\vd\\VirtualDub.jobs", 1252, 0}},
       {{EncoderKind::Ffmpeg, {"C:\\v\\a_LR.bat", {}, "C:\\v\\", "C:\\v\\a_LR.log"}},
        {EncoderKind::VirtualDub,
         {"C:\\vd\\VirtualDub.exe", {"/r", "/x"}, "C:\\vd\\", "C:\\vd\\VirtualDub.log"}}},
       {}},
      {"nothing started: the files alone",
       sideBySideWithBoth,
       kOnePair,
       false,
       false,
       {{"C:\\v\\a_LR.avs", 1252, 1},
        {"C:\\v\\a_LR.bat", 437, 0},
        {"C:\\vd\\VirtualDub.jobs", 1252, 0}},
       {},
       {}},
      {"the encode queue: each VirtualDub job's script after the job list",
       [](ConversionOptions& o) {
         sideBySideWithBoth(o);
         // Deinterlacing adds a VirtualDub job for each side, and the side-by-side and ffmpeg jobs
         // depend on both (indices 0 and 1).
         o.CheckBox_Output_DI = true;
       },
       kOnePair,
       false,
       true,
       {{"C:\\v\\DI_a_L.avs", 1252, 1},
        {"C:\\v\\DI_a_R.avs", 1252, 1},
        {"C:\\v\\a_LR.avs", 1252, 1},
        {"C:\\v\\a_LR.bat", 437, 0},
        {"C:\\vd\\VirtualDub.jobs", 1252, 0},
        {"C:\\v\\DI_a_L.avs.vdub.vcf", 1252, 0},
        {"C:\\v\\DI_a_R.avs.vdub.vcf", 1252, 0},
        {"C:\\v\\a_LR.avs.vdub.vcf", 1252, 0}},
       {},
       {virtualDubJob("C:\\v\\DI_a_L.avs", "DI_a_L.avs", "C:\\v\\DI_a_L.avi", 0),
        virtualDubJob("C:\\v\\DI_a_R.avs", "DI_a_R.avs", "C:\\v\\DI_a_R.avi", 1),
        {EncoderKind::Ffmpeg,
         "C:\\v\\a_LR.avs",
         {"C:\\ff\\ffmpeg.exe",
          {"-progress", "pipe:1", "-n", "-i", "a_LR.avs", "-c:v", "libx264", "-crf", "18",
           "a_LR.mp4"},
          "C:\\v\\",
          "C:\\v\\a_LR.avs.log"},
         "C:\\v\\a_LR.mp4",
         "",
         0,
         true,
         {0, 1}},
        virtualDubJob("C:\\v\\a_LR.avs", "a_LR.avs", "C:\\v\\a_LR.avi", 2, {0, 1})}},
  };
  for (const PlanCase& c : cases) {
    // Names the case in any failure raised inside this iteration.
    SCOPED_TRACE(c.name);
    // Fresh drives for each case, so files from one case cannot satisfy another.
    TempDrives drives;
    ConversionOptions options = handoffOptions();
    c.set(options);
    RecordingLauncher launcher;
    std::vector<std::string> written;
    std::optional<HandoffPlan> plan;
    // A null launcher means the run is planned to start nothing.
    runWith(drives, options, c.inputs, c.launch ? &launcher : nullptr, written, c.queue, &plan);
    // A missing plan fails the case at once rather than dereferencing an empty optional below.
    ASSERT_TRUE(plan.has_value());
    std::vector<FileRow> files;
    std::vector<std::string> paths;
    for (const PlannedFile& file : plan->files) {
      files.push_back({file.path, file.codePage, file.pair});
      paths.push_back(file.path);
      // The plan holds each file as it is written.
      EXPECT_EQ(drives.read(file.path), file.text) << file.path;
    }
    EXPECT_EQ(files, c.files);
    // The run's writes must follow the plan's file order exactly.
    EXPECT_EQ(written, paths);
    // The queue takes precedence over launching; with neither, nothing starts.
    EXPECT_EQ(plan->start, c.queue    ? EncoderStart::Queue
                           : c.launch ? EncoderStart::Launch
                                      : EncoderStart::None);
    EXPECT_EQ(plan->starts, c.starts);
    EXPECT_EQ(plan->jobs, c.jobs);
  }
}

} // namespace
} // namespace qm::test
