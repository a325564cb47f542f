#pragma once

#include "handoff/encodequeue.h"
#include "handoff/handoffplan.h"
#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "platform/dialogs.h"
#include "platform/filelocks.h"
#include "platform/hostfiles.h"
#include "platform/jobprocess.h"
#include "platform/launcher.h"

#include <functional>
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

struct RunServices {
  FileDialogs& dialogs;
  HostFiles& files;
  Launcher* launcher = nullptr; // null: start nothing
  // Called once the scripts of every pair are written, with the number of pairs done and the
  // pair count.
  std::function<void(int done, int total)> progress;
  // Windows paths of the files the front end read for this run (settings, presets): the run
  // writes none of them.
  std::vector<std::string> filesRead = {};
  // The code page the command interpreter reads the batch file in; 0: that of this system.
  int batchCodePage = 0;
  // The code page AviSynth reads the scripts in and VirtualDub the job lists; 0: the ANSI code
  // page of this system.
  int scriptCodePage = 0;
  // Plan the encodes for the encode queue (RunOutcome::encodeJobs) instead of starting anything.
  bool encodeQueue = false;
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
  // With encodeQueue, when outputs of the encodes exist: asked once, before the first file is
  // written, with their Windows paths; true lets the encoders replace them. Unset or false: the
  // run stops there, naming them, with `keepOutputsHint` after the message.
  std::function<bool(const std::vector<std::string>&)> replaceOutputs = {};
  std::string keepOutputsHint = "Move or rename what is there, or choose another video extension.";
  // When set: called with the run's plan once it has passed every check, right before its first
  // file is written.
  std::function<void(const HandoffPlan&)> planned = {};
};

struct RunOutcome {
  enum class End {
    Cancelled,  // the left dialog was cancelled: nothing happened
    Finished,   // the run went to its end
    MvcMissing, // a pair's MVC-separated files were missing: the run stopped there
  };
  End end = End::Finished;
  int pairCount = 0;
  // MvcMissing: the separated file that was not found: the missing half of a candidate pair of
  // which one file exists ("-l"/"-r" first), else the "_l" file.
  std::string missingFile;
  std::vector<std::string> launchFailures;
  // The encoders started the usual way, in their order (see RunServices::launcher).
  std::vector<LaunchRequest> started;
  // Windows paths of every script the run wrote, in the order written.
  std::vector<std::string> scriptsWritten;
  // Windows paths of the video files the written scripts open: the inputs of both views (the
  // selected pictures for picture import) and, with deinterlacing, the DI_ intermediates.
  std::vector<std::string> filesOpenedByScripts;
  // Lines the user should read although the run went on, one sentence each: AVISource opening
  // files that are not AVI files.
  std::vector<std::string> warnings;
  // With RunServices::encodeQueue: the encodes of the files written, for an EncodeQueue.
  std::vector<EncodeJob> encodeJobs;
  // The locks of the files the run wrote and of the outputs and logs of the encoders it started
  // or queued (see filesToLock), taken before the first file: for the queue, or the front end
  // while the started encoders run, to hold. None once a run that starts nothing has written.
  std::shared_ptr<FileLocks> encodeLocks;
};

// The message for a run that stopped at a pair whose MVC-separated file `missingFile` is missing.
std::string mvcMissingMessage(const std::string& missingFile);

// "The encode queue would write over files that exist: \"<first>\", \"<second>\"." (one file:
// "a file that exists").
std::string existingOutputsMessage(const std::vector<std::string>& outputs);

// One "Convert files" run over `options`: the input dialogs, the pairing, every pair's scripts,
// then the batch file, the job lists, the histogram script and the starts. Every step goes into
// one plan (HandoffPlan) that is checked whole and only then written, so that every refusal the
// options and the names decide comes before the first file is written: nothing to convert (no
// input file, or separate input without right files) and separate input with unequal left and
// right counts among them. A failure throws UserError where it happens; what was written before
// stays whole.
RunOutcome runConversion(const ConversionOptions& options, RunServices& services,
                         RememberedFolders& folders);

} // namespace qm
