#pragma once

#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "model/runbuffers.h"

#include <string>

namespace qm {

// Sets up JobsPerPair, the job counters and, when run.JobListsWanted, the job-list headers.
// Called once before the first pair, with run.PairCount known.
void prepareJobLists(const ConversionOptions& options, RunBuffers& run);

// Appends the pair's jobs to JobList1 or JobList2 (called only when run.JobListsWanted), in the
// lists' code page, and records each in run.JobCalls; throws UserError (see jobListLines) when a
// job's text cannot go into that code page. With the Deshaker on, a view
// of separate or mono output gets two jobs: pass 1 over its Deshake_1_ script, then pass 2 over its
// Deshake_2_ script, which saves the view's .avi. With both eyes stabilised alike, the right output
// gets only its pass 2, after the left output's two jobs in the same list.
void appendJobs(const ConversionOptions& options, const ClipPair& pair, RunBuffers& run);

// Appends the script of the job `job` (a call of run.JobCalls), as its entry in a job list holds
// it: from its "VirtualDub.Open" to its "VirtualDub.Close();".
void addJobScript(const EncoderCall& job, const RunBuffers& run, LineBuffer& lines);

// `lines` of the job list or job script `file` as VirtualDub reads them: in code page
// run.ScriptCodePage. Throws UserError naming `file`, the character and the code page when one
// has no form there.
LineBuffer jobListLines(const LineBuffer& lines, const RunBuffers& run, const std::string& file);

// Ends both lists with "// $done".
void closeJobLists(RunBuffers& run);

// The first VirtualDub: "VirtualDub.exe" in the folder of the first non-empty of the three .vcf
// texts (deinterlacing, separate, LR); empty when all three are empty.
std::string virtualDubPath(const ConversionOptions& options);

// Where the two lists go: "VirtualDub.jobs" in the folder of each VirtualDub.
std::string jobListPath1(const ConversionOptions& options);
std::string jobListPath2(const ConversionOptions& options);

// Every backslash of `path` written twice.
std::string EscapeSyliaPath(const std::string& path);

} // namespace qm
