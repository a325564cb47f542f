#include "runfixture.h"

#include "batch/conversionsession.h"
#include "model/optionitems.h"
#include "platform/error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

using test::RecordingLauncher;
using test::TempDrives;

// Two side-by-side clips whose batch file the run starts.
struct SessionRun {
  TempDrives drives;
  ConversionOptions options = test::handoffOptions();
  InputFiles inputs{{"C:\\v\\a.avi", "C:\\v\\b.avi"}, {}};
  RunServices services;

  SessionRun() {
    options.RadioGroup_Input_Format = kInputSideBySide;
    options.CheckBox_ffmpeg_make = true;
    options.CheckBox_Execute_ffmpeg = true;
    options.CheckBox_VD_MakeJobs = false;
    for (const std::string& file : inputs.left) {
      drives.put(file, "clip");
    }
    services.batchCodePage = 437;
    services.scriptCodePage = 1252;
    services.programHost = ProgramHost::Native;
  }

  RunPlan plan(EncoderStart start) {
    return planRun({options, inputs, start, services}, drives.files());
  }
};

std::vector<std::string> pathsOf(const RunPlan& plan) {
  std::vector<std::string> paths;
  for (const PlannedFile& file : plan.handoff.files) {
    paths.push_back(file.path);
  }
  return paths;
}

TEST(RunSteps, PlanningWritesNothingAndTheWriterWritesThePlanInOrder) {
  SessionRun r;
  test::putEncoders(r.drives);
  const auto before = r.drives.contents();
  const RunPlan plan = r.plan(EncoderStart::Launch);
  EXPECT_EQ(r.drives.contents(), before);
  ASSERT_EQ(plan.pairCount, 2);
  ASSERT_EQ(plan.handoff.starts.size(), 1u);

  const PlanCheck check = checkPlan(r.options, plan, r.drives.files(), ProgramHost::Native);
  EXPECT_TRUE(check.refusals.empty());
  EXPECT_NE(check.locks, nullptr);
  EXPECT_EQ(r.drives.contents(), before);

  std::vector<std::string> written;
  std::vector<int> pairs;
  writePlan(
      plan, r.drives.files(), [&](const std::string& path) { written.push_back(path); },
      [&](int pair) { pairs.push_back(pair); });
  EXPECT_EQ(written, pathsOf(plan));
  EXPECT_EQ(pairs, (std::vector<int>{1, 2}));
  for (const PlannedFile& file : plan.handoff.files) {
    EXPECT_TRUE(r.drives.exists(file.path)) << file.path;
  }
}

// A missing ffmpeg and a folder where the batch file goes: both are said, the program first, as
// the run shows it, and no lock is taken for a plan that is refused.
TEST(RunSteps, CheckingAPlanCollectsEveryRefusal) {
  SessionRun r;
  const std::string batch = pathsOf(r.plan(EncoderStart::Launch)).back();
  r.drives.makeFolder(batch);
  const RunPlan plan = r.plan(EncoderStart::Launch);
  const PlanCheck check = checkPlan(r.options, plan, r.drives.files(), ProgramHost::Native);
  ASSERT_EQ(check.refusals.size(), 2u);
  EXPECT_NE(check.refusals[0].find("C:\\ff\\ffmpeg.exe"), std::string::npos) << check.refusals[0];
  EXPECT_EQ(check.refusals[1].rfind("Cannot create file \"" + batch + "\". ", 0), 0u)
      << check.refusals[1];
  EXPECT_EQ(check.locks, nullptr);

  ConversionSession session(r.drives.files(), r.services);
  RememberedFolders folders;
  try {
    session.run(r.options, r.inputs, folders, EncoderStart::Launch);
    FAIL() << "the run went on";
  } catch (const UserError& error) {
    EXPECT_EQ(std::string(error.what()), check.refusals[0]);
  }
  EXPECT_TRUE(session.written().empty());
}

// How the encoders run is the front end's choice: a run planned to start nothing starts nothing
// although the options would start the batch file.
TEST(ConversionSession, StartsOnlyWhatARunPlannedForLaunching) {
  for (const EncoderStart start : {EncoderStart::None, EncoderStart::Launch}) {
    SessionRun r;
    test::putEncoders(r.drives);
    ConversionSession session(r.drives.files(), r.services);
    RememberedFolders folders;
    RunOutcome outcome = session.run(r.options, r.inputs, folders, start);
    RecordingLauncher launcher;
    session.launch(outcome, launcher);
    // The scripts of the two pairs, then the batch file.
    const std::vector<std::string>& written = session.written();
    ASSERT_EQ(written.size(), outcome.scriptsWritten.size() + 1);
    EXPECT_EQ(folders.PathLeft, "C:\\v\\");
    if (start == EncoderStart::None) {
      EXPECT_TRUE(launcher.launches.empty());
      EXPECT_TRUE(outcome.started.empty());
      EXPECT_EQ(outcome.encodeLocks, nullptr);
    } else {
      ASSERT_EQ(launcher.launches.size(), 1u);
      EXPECT_EQ(launcher.launches[0].file, written.back());
      EXPECT_EQ(outcome.started.size(), 1u);
    }
  }
}

} // namespace
} // namespace qm
