#pragma once

#include "handoff/encodequeue.h"
#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "model/encoderstarts.h"
#include "model/runbuffers.h"
#include "platform/fileset.h"
#include "platform/hostfiles.h"
#include "platform/launcher.h"
#include "platform/linebuffer.h"

#include <functional>
#include <string>
#include <vector>

namespace qm {

// One file the run writes whole: its Windows path and its text as its reader reads it, the lines
// in code page `codePage`, each ending in CR LF. A run may hold a hundred thousand of them: the
// text is held once, as it will be written.
struct PlannedFile {
  std::string path;
  std::string text;
  int codePage = 0;
  int pair = 0; // the number of the pair whose script it is; 0: a file of the hand-off

  bool operator==(const PlannedFile&) const = default;
};

// One start of an encoder the usual way (see Launcher).
struct PlannedStart {
  EncoderKind kind = EncoderKind::Ffmpeg; // the batch file calls ffmpeg
  LaunchRequest request;
  // It starts once every earlier start of the plan has ended (the batch file, whose scripts
  // read what VirtualDub deinterlaces, after VirtualDub).
  bool afterEarlier = false;
  // Not empty: it cannot start, and this says why (a failed start, not a refusal of the run).
  std::string cannotStart{};

  bool operator==(const PlannedStart&) const = default;
};

// Everything a run hands on once its pairs are done, in order: the files it writes (each pair's
// scripts, then the batch file, the job lists, the histogram script and the script of every
// VirtualDub job of the encode queue), the encoders it starts, and the jobs of the encode queue.
// The checks before the first write read it, the writer writes it, and the starts and the queue
// take it from there. The front ends' summaries do not read it: they learn what was written,
// started and queued from the run's outcome (ConversionSession).
struct HandoffPlan {
  EncoderStart start = EncoderStart::None;
  std::vector<PlannedFile> files;
  std::vector<PlannedStart> starts;
  std::vector<EncodeJob> jobs; // with EncoderStart::Queue
};

// Adds the script `path` with `lines` to `plan`, for pair `pair`, as AviSynth reads it: in code
// page run.ScriptCodePage. Throws UserError when `path` is one of `inputs`, is a script the run
// already has, is a name the lines that hold it cannot carry, or the code page cannot express a
// character of `lines`.
void planScript(HandoffPlan& plan, RunBuffers& run, const HostFiles& files, const FileSet& inputs,
                int pair, const std::string& path, const LineBuffer& lines);

// Turns what a run collected over its pairs (it processed at least one, and `last` is the last)
// into the rest of its plan: the batch file, the job lists and the histogram script as the
// options ask, then the starts (plan.start Launch) or the encode queue's jobs and their VirtualDub
// scripts (plan.start Queue). Throws UserError naming the file when a line cannot go into its
// code page, or a batch-file line would be longer than the command interpreter reads.
void planHandoff(const ConversionOptions& options, const ClipPair& last, RunBuffers& run,
                 const HostFiles& files, HandoffPlan& plan);

// The files that the encoders plan.starts and plan.jobs write besides their outputs: their logs.
std::vector<std::string> encoderLogs(const HandoffPlan& plan);

// Writes every file of `plan` whole, in order, calling `fileWritten` with each file once it is
// written and `pairWritten` with a pair's number once its last script is. A failed write throws
// UserError; what was written before stays.
void writeHandoffPlan(const HandoffPlan& plan, HostFiles& files,
                      const std::function<void(int pair)>& pairWritten,
                      const std::function<void(const PlannedFile& file)>& fileWritten = {});

// Makes the starts `starts` of a plan through `launcher`, in order. Returns one message per start
// that failed; the other starts still happen. `started` receives each start made.
std::vector<std::string> startPlanned(const std::vector<PlannedStart>& starts, Launcher& launcher,
                                      std::vector<LaunchRequest>& started);

} // namespace qm
