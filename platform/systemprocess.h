#pragma once

#include "platform/process.h"

#include <memory>
#include <string>

namespace qm {

// Starts `start` now, whatever its `after` and `check` say: the one start of a process on this
// system (process_posix.cpp, process_windows.cpp). Throws as startProcess() does.
std::shared_ptr<Process> startSystemProcess(const ProcessStart& start);

// Throws by cannotStart that the file of `target`, a stream of `start`, cannot be opened, and
// `why`.
[[noreturn]] void cannotOpenStream(const ProcessStart& start, const StreamTarget& target,
                                   const std::string& why);

} // namespace qm
