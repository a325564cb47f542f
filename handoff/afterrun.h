#pragma once

#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "model/runbuffers.h"
#include "platform/hostfiles.h"
#include "platform/launcher.h"

#include <string>
#include <vector>

namespace qm {

struct AfterRunResult {
  // One message per start that failed; the files stay written.
  std::vector<std::string> launchFailures;
};

// Where what the started batch file prints goes (where it has no console of its own): beside
// the batch file, with the extension ".log".
std::string batchLogPath(const ClipPair& last);
// The same for a started VirtualDub `virtualDub`: "VirtualDub.log" beside its job list.
std::string virtualDubLogPath(const std::string& virtualDub);

// Checks, at the start of a run and before any dialog or file, the settings the hand-off will
// need (for job lists: a full folder for the first VirtualDub, and for the second one when it is
// used, in a folder of its own). Throws UserError naming the setting.
void validateHandoffSettings(const ConversionOptions& options);

// The after-run steps of a run that processed at least one pair, in their order: the check that
// no encoder output replaces a file the run reads, the batch file, the job lists, the histogram
// script, then the starts the options ask for (none when `launcher` is null). `last` is the
// run's last pair. A failed check or write throws UserError and nothing after it happens; a
// failed start is collected and the remaining starts still happen.
AfterRunResult finishRun(const ConversionOptions& options, const ClipPair& last, RunBuffers& run,
                         HostFiles& files, Launcher* launcher);

} // namespace qm
