#include "support/runharness.h"

#include <utility>

namespace qm::test {

RunOutcome runThroughDialogs(ConversionSession& session, const ConversionOptions& options,
                             FileDialogs& dialogs, RememberedFolders& folders, Launcher* launcher,
                             bool encodeQueue) {
  session.checkOptions(options);
  const auto inputs = askInputFiles(options, dialogs, folders);
  if (!inputs) {
    RunOutcome cancelled;
    cancelled.end = RunOutcome::End::Cancelled;
    return cancelled;
  }
  const EncoderStart start = encodeQueue           ? EncoderStart::Queue
                             : launcher != nullptr ? EncoderStart::Launch
                                                   : EncoderStart::None;
  RunOutcome outcome = session.run(options, *inputs, folders, start);
  if (launcher != nullptr) {
    session.launch(outcome, *launcher);
  }
  return outcome;
}

RunHarness::RunHarness(TempDrives& drives) : m_drives(drives) {}

void RunHarness::answer(const std::optional<std::vector<std::string>>& files,
                        const std::string& content) {
  dialogs.answer(files);
  for (const auto& file : files.value_or(std::vector<std::string>{})) {
    m_drives.put(file, content);
  }
}

RunOutcome RunHarness::run(const ConversionOptions& options, Launcher* launcher) {
  HostFiles& files = m_drives.files();
  // The listener refers to this harness, which may end before the drives do.
  struct Listening {
    HostFiles& files;
    ~Listening() { files.setWriteListener({}); }
  } listening{files};
  files.setWriteListener([this](const std::string& path) { writes.push_back(path); });
  RunServices services;
  services.progress = [this](int done, int total) { progress.emplace_back(done, total); };
  services.batchCodePage = batchCodePage;
  services.scriptCodePage = scriptCodePage;
  services.programHost = programHost;
  services.filesRead = filesRead;
  services.replaceOutputs = replaceOutputs;
  plan.reset();
  services.planned = [this](const HandoffPlan& planned) { plan = planned; };
  ConversionSession session(files, std::move(services));
  return runThroughDialogs(session, options, dialogs, folders, launcher, encodeQueue);
}

} // namespace qm::test
