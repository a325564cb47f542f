#pragma once

#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "model/runbuffers.h"

#include <string>

namespace qm {

// Sets up JobsPerPair, the job counters and, when run.JobListsWanted, the job-list headers.
// Called once before the first pair, with run.PairCount known.
void prepareJobLists(const ConversionOptions& options, RunBuffers& run);

// Appends the pair's jobs to JobList1 or JobList2 (called only when run.JobListsWanted).
void appendJobs(const ConversionOptions& options, const ClipPair& pair, RunBuffers& run);

// Every backslash of `path` written twice.
std::string EscapeSyliaPath(const std::string& path);

} // namespace qm
