#pragma once

#include "platform/process.h"

#include <memory>

namespace qm {

// Starts `start` now, whatever its `after` and `check` say: the one start of a process on this
// system (process_posix.cpp, process_windows.cpp). Throws as startProcess() does.
std::shared_ptr<Process> startSystemProcess(const ProcessStart& start);

} // namespace qm
