#include "handoff/handoffplan.h"

#include "model/optionitems.h"

#include "handoff/afterrun.h"
#include "handoff/ffmpegbatch.h"
#include "handoff/joblist.h"
#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/filenames.h"
#include "platform/shelllauncher.h"
#include "platform/winpath.h"

#include <functional>
#include <optional>

namespace qm {
namespace {

using winpath::Folder;

bool startsBatchFile(const ConversionOptions& options, const RunBuffers& run) {
  return run.BatWanted && encoderStarts(options, EncoderStart::Launch).batchFile;
}

bool startsVirtualDub(const ConversionOptions& options, const RunBuffers& run) {
  return run.JobListsWanted && encoderStarts(options, EncoderStart::Launch).virtualDub;
}

// The batch file and VirtualDub, as the options ask: the batch file, then VirtualDub; with
// deinterlacing and both asked for, VirtualDub first and the batch file once it has ended (its
// scripts read what VirtualDub deinterlaces).
void planStarts(const ConversionOptions& options, const ClipPair& last, const RunBuffers& run,
                const HostFiles& files, HandoffPlan& plan) {
  const bool batchAfterVirtualDub =
      startsBatchFile(options, run) && startsVirtualDub(options, run) && options.CheckBox_Output_DI;
  const auto startVirtualDub = [&] {
    if (!startsVirtualDub(options, run)) {
      return;
    }
    std::vector<std::string> programs{virtualDubPath(options)};
    if (options.CheckBox_2VD && run.PairCount > 1) {
      programs.push_back(options.Edit_VD2);
    }
    for (const std::string& program : programs) {
      plan.starts.push_back({EncoderKind::VirtualDub,
                             {program, {"/r", "/x"}, Folder(program), virtualDubLogPath(program)}});
    }
  };
  if (batchAfterVirtualDub) {
    startVirtualDub();
  }
  if (startsBatchFile(options, run)) {
    const std::string batch = batchFilePath(last);
    PlannedStart start{
        EncoderKind::Ffmpeg, {batch, {}, Folder(batch), batchLogPath(last)}, batchAfterVirtualDub};
    // The batch file names its scripts and outputs as seen from its own folder; those on another
    // drive, and the ffmpeg program, by their full paths, which Wine must reach too.
    std::optional<std::string> unreachable;
    for (const EncoderCall& call : run.FfmpegCalls) {
      for (const std::string* path : {&call.Input, &call.Output, &options.Label_ffmpeg}) {
        if (!unreachable) {
          unreachable = driveUnknownToWine(files.driveMap(), *path);
        }
      }
    }
    if (unreachable) {
      start.cannotStart = "Cannot start \"" + batch + "\". " + *unreachable;
    }
    plan.starts.push_back(std::move(start));
  }
  if (!batchAfterVirtualDub) {
    startVirtualDub();
  }
}

} // namespace

void planScript(HandoffPlan& plan, RunBuffers& run, const HostFiles& files, const FileSet& inputs,
                int pair, const std::string& path, const LineBuffer& lines) {
  // AviSynth reads a script in the ANSI code page: a name it cannot express stops the run here.
  const LineBuffer text = scriptLines(lines, run, path);
  filenames::CheckQuotable(path);
  filenames::CheckWindowsName(path);
  const auto keys = files.identityKeys(path);
  // An input may well be a script itself (m.avs, a_L.avs): replacing it would lose the user's
  // file, whichever spelling of its path leads there.
  if (inputs.findKeys(keys) != nullptr) {
    throw UserError("Cannot create file \"" + path +
                    "\". It is one of the chosen input files, and writing it would destroy it.");
  }
  // Two inputs of one run can lead to the same script (a.avi and a.mts in one folder): the
  // second would silently replace the first pair's script.
  bool again = false;
  for (const auto& key : keys) {
    again = !run.ScriptKeysWritten.insert(std::hash<std::string>{}(key)).second || again;
  }
  if (again) {
    throw UserError("Cannot create file \"" + path +
                    "\". This run has already written it for another input, and writing it "
                    "again would replace it. Rename one of the inputs or convert them in "
                    "separate runs.");
  }
  plan.files.push_back({path, text.toText(), run.ScriptCodePage, pair});
}

void planHandoff(const ConversionOptions& options, const ClipPair& last, RunBuffers& run,
                 const HostFiles& files, HandoffPlan& plan) {
  if (run.BatWanted) {
    const std::string batchFile = batchFilePath(last);
    buildBatchFile(options, last, run);
    plan.files.push_back({batchFile, batchFileText(run, batchFile), run.BatchCodePage});
  }
  if (run.JobListsWanted) {
    closeJobLists(run);
    plan.files.push_back({jobListPath1(options), run.JobList1.toText(), run.ScriptCodePage});
    run.JobList1 = LineBuffer();
    if (options.CheckBox_2VD) {
      plan.files.push_back({jobListPath2(options), run.JobList2.toText(), run.ScriptCodePage});
      run.JobList2 = LineBuffer();
    }
  }
  // The batch file's first call reads this script, so it is on disk before anything starts.
  if (options.RadioGroup_Colour_Match != kMatchNone) {
    const std::string histogram = histogramScriptPath(last);
    plan.files.push_back(
        {histogram, scriptLines(run.ScriptHist, run, histogram).toText(), run.ScriptCodePage});
  }
  if (plan.start == EncoderStart::Launch) {
    planStarts(options, last, run, files, plan);
  }
  if (plan.start == EncoderStart::Queue) {
    plan.jobs = planEncodeJobs(options, last, run, false);
    for (const EncodeJob& job : plan.jobs) {
      if (encoderRow(job.kind).ownScript) {
        plan.files.push_back({job.jobScript, encodeScript(job, run).toText(), run.ScriptCodePage});
      }
    }
  }
}

std::vector<std::string> encoderLogs(const HandoffPlan& plan) {
  std::vector<std::string> logs;
  for (const PlannedStart& start : plan.starts) {
    logs.push_back(start.request.logFile);
  }
  for (const EncodeJob& job : plan.jobs) {
    logs.push_back(job.request.logFile);
  }
  return logs;
}

void writeHandoffPlan(const HandoffPlan& plan, HostFiles& files,
                      const std::function<void(int pair)>& pairWritten,
                      const std::function<void(const PlannedFile& file)>& fileWritten) {
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    const PlannedFile& file = plan.files[i];
    files.writeText(file.path, file.text);
    if (fileWritten) {
      fileWritten(file);
    }
    const bool pairDone =
        file.pair != 0 && (i + 1 == plan.files.size() || plan.files[i + 1].pair != file.pair);
    if (pairDone && pairWritten) {
      pairWritten(file.pair);
    }
  }
}

std::vector<std::string> startPlanned(const std::vector<PlannedStart>& starts, Launcher& launcher,
                                      std::vector<LaunchRequest>& started) {
  std::vector<std::string> failures;
  for (const PlannedStart& start : starts) {
    if (!start.cannotStart.empty()) {
      failures.push_back(start.cannotStart);
      continue;
    }
    try {
      if (start.afterEarlier) {
        launcher.openAfterEarlier(start.request);
      } else {
        launcher.open(start.request);
      }
      started.push_back(start.request);
    } catch (const UserError& error) {
      failures.push_back(error.what());
    }
  }
  return failures;
}

} // namespace qm
