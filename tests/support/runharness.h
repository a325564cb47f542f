#pragma once

#include "batch/conversionsession.h"
#include "support/testsupport.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qm::test {

// One "Convert files" run of `session` as the window makes it: the options checked, the input
// dialogs asked through `dialogs` (Cancelled when the left one is), the run, its encoders queued
// with `encodeQueue`, else started through `launcher` (none when null).
RunOutcome runThroughDialogs(ConversionSession& session, const ConversionOptions& options,
                             FileDialogs& dialogs, RememberedFolders& folders,
                             Launcher* launcher = nullptr, bool encodeQueue = false);

// "Convert files" runs on a TempDrives: the input dialogs answer from a queue, every file an
// answer names exists, and every file a run writes and every progress report is recorded.
class RunHarness {
public:
  explicit RunHarness(TempDrives& drives);

  // Queues the answer of the next input dialog (nothing: the user cancels) and creates each
  // of its files with `content`.
  void answer(const std::optional<std::vector<std::string>>& files,
              const std::string& content = "");
  // One run of `options`; starts go to `launcher` (none when null).
  RunOutcome run(const ConversionOptions& options, Launcher* launcher = nullptr);

  FakeDialogs dialogs;
  RememberedFolders folders{"C:\\start", "C:\\start", ""};
  std::vector<std::string> writes;
  std::vector<std::pair<int, int>> progress;
  // The code page of the batch file, fixed so that a run does not depend on the test's locale.
  int batchCodePage = 437;
  // The code page of the scripts and job lists, fixed likewise.
  int scriptCodePage = 1252;
  // Plan the encodes for the encode queue instead of starting anything.
  bool encodeQueue = false;
  // The programs of these runs are the stand-in encoder of this system, or files that a fake
  // launcher or job starter never starts (RunServices::programHost).
  ProgramHost programHost = ProgramHost::Native;
  // Asked when outputs of the encodes exist (RunServices::replaceOutputs).
  std::function<bool(const std::vector<std::string>&)> replaceOutputs;
  // The files the front end read for the run (RunServices::filesRead).
  std::vector<std::string> filesRead;
  // The plan of the last run, once it passed its checks (RunServices::planned).
  std::optional<HandoffPlan> plan;

private:
  TempDrives& m_drives;
};

} // namespace qm::test
