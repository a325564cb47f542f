#pragma once

#include "platform/linebuffer.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace qm {

// The processing settings a VirtualDub job carries: those of one of the three .vcf files.
enum class JobSettings : unsigned char { None, Deinterlace, Separate, LR };

// One encoder call that the hand-off collects per pair: the script it reads and the file it
// writes, both full Windows paths.
struct EncoderCall {
  std::string Input;
  std::string Output;        // empty: the output is discarded (an analysis pass)
  bool Intermediate = false; // a deinterlace intermediate that the run's scripts read
  int Pair = 0;              // the number of the pair it belongs to (0: none)
  // A Deshaker pass script: 1 writes the log `DeshakerLog`, 2 reads it; 0: no Deshaker pass.
  int DeshakerPass = 0;
  std::string DeshakerLog{};
  // A VirtualDub job: the list that holds it (1 or 2) and the settings it carries; 0 and None
  // for a call of the batch file.
  int List = 0;
  JobSettings Settings = JobSettings::None;
};

// The batch-wide state of one run that its steps share: the line buffers, the two flags taken
// at the start, the job counters, the scripts it writes and what they open.
struct RunBuffers {
  bool JobListsWanted = false;
  bool BatWanted = false;
  int PairCount = 0;
  // The code page the command interpreter reads the batch file in.
  int BatchCodePage = 437;
  // The code page AviSynth reads the scripts in and VirtualDub the job lists and job scripts.
  int ScriptCodePage = 1252;

  LineBuffer JobList1; // in code page ScriptCodePage, as VirtualDub reads it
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

  // The calls behind FfmpegLines and the job lists, in pair order: the batch file names them
  // once its folder is known, and no encoder may write over a file the run reads.
  std::vector<EncoderCall> FfmpegCalls;
  std::vector<EncoderCall> JobCalls;

  // With colour matching: the histogram files that the histogram script writes and the scripts
  // read, two per pair (Windows paths).
  std::vector<std::string> HistogramFiles;

  // The hashes of the HostFiles::identityKeys of the scripts the run writes.
  std::unordered_set<std::size_t> ScriptKeysWritten;
  // Windows paths of the video files the run's scripts open (inputs and intermediates).
  std::vector<std::string> FilesOpenedByScripts;
};

} // namespace qm
