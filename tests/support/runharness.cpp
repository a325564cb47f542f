#include "support/runharness.h"

namespace qm::test {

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
  RunServices services{
      dialogs,  files,
      launcher, [this](int done, int total) { progress.emplace_back(done, total); },
      {},       batchCodePage};
  services.scriptCodePage = scriptCodePage;
  services.encodeQueue = encodeQueue;
  services.programHost = programHost;
  services.filesRead = filesRead;
  services.replaceOutputs = replaceOutputs;
  plan.reset();
  services.planned = [this](const HandoffPlan& planned) { plan = planned; };
  return runConversion(options, services, folders);
}

} // namespace qm::test
