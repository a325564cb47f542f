/*
 * Runs conversions over one session's file access and front-end services. run checks the options
 * and the chosen names, remembers the folders, plans, checks the plan, asks about replacing
 * existing encode outputs, writes every file and turns the plan into a RunOutcome. launch then
 * starts the planned encoders, so it is called after run, with the outcome run returned. m_written
 * collects the paths written by the current run and is cleared at the start of each run.
 */
#include "batch/conversionsession.h"

#include "platform/error.h"

#include <utility>

namespace qm {

ConversionSession::ConversionSession(HostFiles& files, RunServices services)
    : m_files(files), m_services(std::move(services)) {}

void ConversionSession::checkOptions(const ConversionOptions& options) const {
  checkRunOptions(options, runBatchCodePage(m_services));
}

RunOutcome ConversionSession::run(const ConversionOptions& options, const InputFiles& inputs,
                                  RememberedFolders& folders, EncoderStart start) {
  // Cleared first so that m_written holds only this run's paths; when a write throws, it keeps the
  // paths written before it.
  m_written.clear();
  const int batchCodePage = runBatchCodePage(m_services);
  // A run is never planned from options that were not checked.
  checkRunOptions(options, batchCodePage);
  if (inputs.left.empty()) {
    throw UserError("Nothing to convert: no input file was chosen.");
  }
  checkInputNames(options, inputs, batchCodePage);
  // Done before planning, so the folders stay remembered even when planning or a later check
  // refuses.
  rememberFolders(options, inputs, folders);

  RunPlan plan = planRun({options, inputs, start, m_services}, m_files);
  // Every refusal the options and the names decide comes before the first file is written.
  PlanCheck check = checkPlan(options, plan, m_files, m_services.programHost);
  if (!check.refusals.empty()) {
    throw UserError(check.refusals.front());
  }
  if (!check.existingOutputs.empty()) {
    if (!(m_services.replaceOutputs && m_services.replaceOutputs(check.existingOutputs))) {
      throw UserError(existingOutputsMessage(check.existingOutputs) + " Nothing was written. " +
                      m_services.keepOutputsHint);
    }
    // Reached only after the front end agreed to replace, so a refusal to replace is reported
    // before any link.
    if (check.link) {
      throw UserError("Cannot replace \"" + *check.link +
                      "\": it is a link, and the encoder would write into the file it leads "
                      "to. Nothing was written. Remove the link, or choose another video "
                      "extension.");
    }
    allowReplacing(plan.handoff.jobs, check.replacedOutputs);
  }
  if (m_services.planned) {
    m_services.planned(plan.handoff);
  }
  writePlan(
      plan, m_files,
      [this](const std::string& path) {
        m_written.push_back(path);
        if (m_services.written) {
          m_services.written(path);
        }
      },
      [this, &plan](int pair) {
        if (m_services.progress) {
          m_services.progress(pair, plan.pairCount);
        }
      });

  RunOutcome outcome;
  outcome.pairCount = plan.pairCount;
  outcome.start = start;
  for (const PlannedFile& file : plan.handoff.files) {
    // Only files that belong to a pair (pair not 0) are reported as scripts.
    if (file.pair != 0) {
      outcome.scriptsWritten.push_back(file.path);
    }
  }
  outcome.encodeLocks = std::move(check.locks);
  // A plan with no starts and no queue jobs drops its locks once written.
  if (plan.handoff.starts.empty() && plan.handoff.jobs.empty()) {
    // Nothing reads what was written on this run's behalf.
    outcome.encodeLocks.reset();
  }
  // An MvcMissing outcome still reports the pairs written before the missing file, and launch
  // starts nothing for it.
  if (plan.missingFile) {
    outcome.end = RunOutcome::End::MvcMissing;
    outcome.missingFile = *plan.missingFile;
  }
  outcome.starts = std::move(plan.handoff.starts);
  outcome.encodeJobs = std::move(plan.handoff.jobs);
  outcome.filesOpenedByScripts = std::move(plan.run.FilesOpenedByScripts);
  // Reads the list just moved into the outcome, so it must come after that move.
  outcome.warnings = importWarnings(options, outcome.filesOpenedByScripts);
  return outcome;
}

void ConversionSession::launch(RunOutcome& outcome, Launcher& launcher) const {
  // Any other outcome is left unchanged.
  if (outcome.end != RunOutcome::End::Finished || outcome.start != EncoderStart::Launch) {
    return;
  }
  if (!outcome.starts.empty()) {
    // The locks go to the launcher only when there is something to start, so it holds them while
    // the encoders run.
    launcher.holdWhileRunning(outcome.encodeLocks);
  }
  outcome.launchFailures = startPlanned(outcome.starts, launcher, outcome.started);
}

} // namespace qm
