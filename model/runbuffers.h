#pragma once

#include "platform/linebuffer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

// The batch-wide state of one run that its steps share: the line buffers, the two flags taken
// at the start, the job counters, and what the run has written and what its scripts open.
struct RunBuffers {
  bool JobListsWanted = false;
  bool BatWanted = false;
  int PairCount = 0;

  LineBuffer JobList1;
  LineBuffer JobList2;
  LineBuffer VcfDeintLines;
  LineBuffer VcfSeparateLines;
  LineBuffer VcfLRLines;
  LineBuffer FfmpegLines;
  LineBuffer BatLines;
  LineBuffer ScriptHist;

  int JobsPerPair = 0;
  std::uint64_t JobIdCounter = 540647;
  int JobCount1 = 0;
  int JobCount2 = 0;

  // Windows paths of the scripts the run has written, in the order written.
  std::vector<std::string> ScriptsWritten;
  // Windows paths of the video files the run's scripts open (inputs and intermediates).
  std::vector<std::string> FilesOpenedByScripts;
};

} // namespace qm
