#pragma once

#include "platform/process.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace qm {

// Starts `start` now, whatever its `after` and `check` say: the one start of a process on this
// system (process_posix.cpp, process_windows.cpp). Throws as startProcess() does.
std::shared_ptr<Process> startSystemProcess(const ProcessStart& start);

// A process that this system has started: never pending, never a failed start.
class StartedProcess : public Process {
public:
  bool pending() const override;
  void waitForStart() override;
  std::optional<std::string> failure() const override;

protected:
  // Its exit status once it is known.
  std::optional<int> status() const;
  void setStatus(int status);
  bool ended() const;

private:
  std::atomic<int> m_status = -1;
};

// Throws by cannotStart that the file of `target`, a stream of `start`, cannot be opened, and
// `why`.
[[noreturn]] void cannotOpenStream(const ProcessStart& start, const StreamTarget& target,
                                   const std::string& why);

} // namespace qm
