#pragma once

#include "handoff/encodequeue.h"
#include "handoff/handoffplan.h"
#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "model/runbuffers.h"
#include "platform/dialogs.h"
#include "platform/filelocks.h"
#include "platform/hostfiles.h"
#include "platform/jobprocess.h"
#include "platform/launcher.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qm {

// What a run remembers for the next one: the start folders of the two input dialogs and the
// first file of the right dialog's last confirmed selection. A front end keeps one and hands it
// to every run; the run updates it right after the selection, so the new folders stay even when
// the run stops later.
struct RememberedFolders {
  std::string PathLeft;
  std::string PathRight;
  std::string RightDialogFirstFile;
};

// The files chosen for a run, as Windows paths: the left selection (the stereo or 2D clips, or
// the MVC originals) and the right one (separate input only; empty when none was chosen).
struct InputFiles {
  std::vector<std::string> left;
  std::vector<std::string> right;
};

// What a front end gives the runs of a session besides the options and the chosen files.
struct RunServices {
  // Called once the scripts of every pair are written, with the number of pairs done and the
  // pair count.
  std::function<void(int done, int total)> progress = {};
  // Windows paths of the files the front end read for this run (settings, presets): the run
  // writes none of them.
  std::vector<std::string> filesRead = {};
  // The code page the command interpreter reads the batch file in; 0: that of this system.
  int batchCodePage = 0;
  // The code page AviSynth reads the scripts in and VirtualDub the job lists; 0: the ANSI code
  // page of this system.
  int scriptCodePage = 0;
  // How the programs that the run starts or queues run: as Windows programs (natively on
  // Windows, else through Wine), which must be Windows programs, or as programs of this system
  // (the tests' stand-ins).
  ProgramHost programHost = ProgramHost::Wine;
  // When set: each pair's own offset text (ClipPair::Offset), in place of Edit_Offset. Asked
  // once per pair, with the pair's input files known, before the first file of the run is
  // written; a UserError it throws stops the run there.
  std::function<std::string(const ClipPair& pair)> pairOffset = {};
  // When set: the frames of a pair's left and right clips, each counted up to `atMost` (a count
  // of `atMost` may be more); nothing when they cannot be counted. Asked for each pair whose
  // time shift is not 0, before the first file of the run is written: a pair whose views have
  // too few frames for the offset stops the run there (checkShiftedLengths).
  std::function<std::optional<std::pair<long long, long long>>(const ClipPair& pair,
                                                               long long atMost)>
      pairFrameCounts = {};
  // For the encode queue, when outputs of the encodes exist: asked once, before the first file
  // is written, with their Windows paths; true lets the encoders replace them. Unset or false:
  // the run stops there, naming them, with `keepOutputsHint` after the message.
  std::function<bool(const std::vector<std::string>&)> replaceOutputs = {};
  std::string keepOutputsHint = "Move or rename what is there, or choose another video extension.";
  // When set: called with each file's Windows path once it is written.
  std::function<void(const std::string& path)> written = {};
  // When set: called with the run's plan once it has passed every check, right before its first
  // file is written.
  std::function<void(const HandoffPlan&)> planned = {};
};

// What one run is planned from: the options, the chosen files, how its encoders run (started
// the usual way, queued, or neither) and what the front end read and answers for it.
struct RunRequest {
  const ConversionOptions& options;
  const InputFiles& inputs;
  EncoderStart start;
  const RunServices& services;
};

// One run's plan, before anything is written: the files, starts and queue jobs (`handoff`), the
// batch-wide buffers its checks read, and what the front ends show of it.
struct RunPlan {
  HandoffPlan handoff;
  RunBuffers run;
  int pairCount = 0;
  // A pair's MVC-separated file that was not found (the missing half of a candidate pair of
  // which one file exists, "-l"/"-r" first, else the "_l" file): the pairs ended before it.
  std::optional<std::string> missingFile;
  // The files the run reads besides its inputs and must not write: the .vcf files and the
  // files the front end read.
  std::vector<std::string> otherReads;
};

// What the checks of a plan found before its first file.
struct PlanCheck {
  // Every refusal, in the order the checks ran; the front end shows the first. The locks are
  // taken only when nothing before them refused.
  std::vector<std::string> refusals;
  std::shared_ptr<FileLocks> locks;
  // For the encode queue: the outputs of its encodes that are there, in any letter case, named
  // as the disk names them, and each output as the plan names it with the file there as the disk
  // names it.
  std::vector<std::string> existingOutputs;
  std::map<std::string, std::string> replacedOutputs;
  // The first of existingOutputs that is a link, which the encoder would write through.
  std::optional<std::string> link;
};

struct RunOutcome {
  enum class End {
    Cancelled,  // the front end's left input dialog was cancelled: nothing happened
    Finished,   // the run went to its end
    MvcMissing, // a pair's MVC-separated files were missing: the run stopped there
  };
  End end = End::Finished;
  int pairCount = 0;
  // MvcMissing: the separated file that was not found: the missing half of a candidate pair of
  // which one file exists ("-l"/"-r" first), else the "_l" file.
  std::string missingFile;
  // How the encoders of the run run, as the front end chose.
  EncoderStart start = EncoderStart::None;
  // The starts of the plan, for ConversionSession::launch.
  std::vector<PlannedStart> starts;
  std::vector<std::string> launchFailures;
  // The encoders started the usual way, in their order (see ConversionSession::launch).
  std::vector<LaunchRequest> started;
  // Windows paths of every script the run wrote, in the order written.
  std::vector<std::string> scriptsWritten;
  // Windows paths of the video files the written scripts open: the inputs of both views (the
  // selected pictures for picture import) and, with deinterlacing, the DI_ intermediates.
  std::vector<std::string> filesOpenedByScripts;
  // Lines the user should read although the run went on, one sentence each: AVISource opening
  // files that are not AVI files.
  std::vector<std::string> warnings;
  // For the encode queue: the encodes of the files written, for an EncodeQueue.
  std::vector<EncodeJob> encodeJobs;
  // The locks of the files the run wrote and of the outputs and logs of the encoders it starts
  // or queues (see filesToLock), taken before the first file: for the queue, or the front end
  // while the started encoders run, to hold. None once a run that starts nothing has written.
  std::shared_ptr<FileLocks> encodeLocks;
};

// The message for a run that stopped at a pair whose MVC-separated file `missingFile` is missing.
std::string mvcMissingMessage(const std::string& missingFile);

// "The encode queue would write over files that exist: \"<first>\", \"<second>\"." (one file:
// "a file that exists").
std::string existingOutputsMessage(const std::vector<std::string>& outputs);

// AVISource reads AVI files; another kind opens only through whatever codec AviSynth finds for it,
// so a run that hands such files (`opened`, the files its scripts open) to it says so once: the
// line to show, or none.
std::vector<std::string> importWarnings(const ConversionOptions& options,
                                        const std::vector<std::string>& opened);

// The code pages a run over `services` writes in: those it gives, else those of this system.
int runBatchCodePage(const RunServices& services);
int runScriptCodePage(const RunServices& services);

// The refusals that the options decide alone, before any input dialog shows: the settings of the
// hand-off, the items of the radio groups, the file prefix, the final size, the Deshaker plug-in
// name, the batch file's options in code page `batchCodePage`, and pictures with both MVC and
// separate input. Throws UserError.
void checkRunOptions(const ConversionOptions& options, int batchCodePage);

// Asks the input dialogs of a "Convert files" run through `dialogs`: the left one, then for
// separate input the right one. Nothing when the left one is cancelled; a confirmed left dialog
// with nothing chosen gives no files (which a run refuses) without asking the right one.
// `folders` keeps the first file of the confirmed right selection.
std::optional<InputFiles> askInputFiles(const ConversionOptions& options, FileDialogs& dialogs,
                                        RememberedFolders& folders);

// The refusals that the chosen names decide before the folders are remembered: names the batch
// file cannot carry in code page `batchCodePage`. Throws UserError.
void checkInputNames(const ConversionOptions& options, const InputFiles& inputs, int batchCodePage);

// Remembers the folders of `inputs` for the next run's dialogs.
void rememberFolders(const ConversionOptions& options, const InputFiles& inputs,
                     RememberedFolders& folders);

// Plans the run of `request`: every pair's steps (naming, source, alignment, blending, geometry,
// frame rate, colour space, Deshaker passes, scripts, ffmpeg calls, job entries), then the batch
// file, the job lists, the histogram script and the starts or queue jobs, into one plan. Shows no
// dialog and writes nothing; it reads the .vcf files, the identities of the files and, through
// the services, the clips. Refuses (UserError) nothing to convert, separate input with unequal
// left and right counts, and what a pair's names, lines and code pages decide.
RunPlan planRun(const RunRequest& request, HostFiles& files);

// Checks `plan` before its first file: the encoders' programs, the plan's names, identities and
// the folders in the way (checkEncoderPrograms, checkHandoffPlan), the locks of the run and, for
// the encode queue, the outputs there in any letter case.
PlanCheck checkPlan(const ConversionOptions& options, const RunPlan& plan, const HostFiles& files,
                    ProgramHost host);

// Writes every file of `plan` whole, in order; `written` hears each path once it is written and
// `pairDone` each pair once its last script is. A failed write throws UserError; what was
// written before stays.
void writePlan(const RunPlan& plan, HostFiles& files,
               const std::function<void(const std::string& path)>& written,
               const std::function<void(int pair)>& pairDone);

} // namespace qm
