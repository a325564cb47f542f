#pragma once

#include "batch/conversionbatch.h"
#include "handoff/handoffplan.h"
#include "model/conversionoptions.h"
#include "platform/hostfiles.h"
#include "platform/launcher.h"

#include <string>
#include <vector>

namespace qm {

// The "Convert files" runs of one front end. The front end reads its options, asks
// checkOptions before its input dialogs (or before it reads its lists of files), hands the
// chosen files to run, then starts what the run planned through launch or hands the run's
// encodeJobs to its encode queue, and shows the outcome.
class ConversionSession {
public:
  ConversionSession(HostFiles& files, RunServices services);

  // The refusals that the options decide alone (checkRunOptions): asked before any dialog.
  void checkOptions(const ConversionOptions& options) const;

  // One run of `options` over `inputs`, its encoders to run as `start` says: the checks of the
  // options and the names, then the plan (planRun), its checks (checkPlan; a refusal throws the
  // first one's UserError), for the encode queue the question whether outputs that are there
  // may be replaced, and the writing of the plan. `folders` remembers the input folders once the
  // names are checked, so that they stay when the run stops later. Nothing is started.
  // A refusal or failure throws UserError; written() then says what was written before it.
  RunOutcome run(const ConversionOptions& options, const InputFiles& inputs,
                 RememberedFolders& folders, EncoderStart start);

  // Starts the encoders of a finished run planned with EncoderStart::Launch through `launcher`,
  // in their order, and hands the launcher the run's locks to hold while they run. The failed
  // starts go into outcome.launchFailures, the others into outcome.started.
  void launch(RunOutcome& outcome, Launcher& launcher) const;

  // Windows paths of the files the last run wrote, in order, also when it stopped on a failure.
  const std::vector<std::string>& written() const { return m_written; }

private:
  HostFiles& m_files;
  RunServices m_services;
  std::vector<std::string> m_written;
};

} // namespace qm
