#pragma once

#include "handoff/encodequeue.h"

#include <iosfwd>
#include <memory>
#include <vector>

namespace qm {

// Runs `jobs` through an EncodeQueue of `slots` over `starter` until every job has ended,
// reporting on `err`: one line rewritten in place when `terminal`, else a line per start and
// end. SIGINT (Ctrl+C), SIGTERM and SIGHUP cancel the queue. Returns true when every job ended
// well; each failed, cancelled or not run job is named on `err` with its reason. The queue holds
// `locks` while it runs.
bool runEncodeQueue(std::vector<EncodeJob> jobs, std::shared_ptr<FileLocks> locks,
                    JobStarter& starter, int slots, bool terminal, std::ostream& err);

} // namespace qm
