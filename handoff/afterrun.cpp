#include "handoff/afterrun.h"

#include "model/optionitems.h"

#include "handoff/ffmpegbatch.h"
#include "handoff/joblist.h"
#include "platform/error.h"
#include "platform/shelllauncher.h"
#include "platform/winpath.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace qm {
namespace {

using winpath::Folder;

// VirtualDub reads its job list from its own folder, so a folder the program cannot place
// (none, or one relative to an unknown current folder) leaves the list nowhere to go.
bool hasFullFolder(const std::string& path) {
  return winpath::IsAbsolute(Folder(path));
}

struct VcfSetting {
  const char* caption;
  const std::string* text;
};

void checkFirstVirtualDub(const ConversionOptions& options) {
  const VcfSetting settings[] = {{"VCF for deinterlacing", &options.Edit_vcf_deint},
                                 {"VCF for separate output", &options.Edit_vcf_separate},
                                 {"VCF for LR or OU output", &options.Edit_vcf_LR}};
  for (const VcfSetting& setting : settings) {
    if (setting.text->empty()) {
      continue;
    }
    if (!hasFullFolder(*setting.text)) {
      throw UserError("The file of \"" + std::string(setting.caption) + "\" (\"" + *setting.text +
                      "\") has no full folder, so there is no folder for VirtualDub and its job "
                      "list. Choose the .vcf file with its full path.");
    }
    return;
  }
  throw UserError("\"Make VirtualDub Job file(s)\" needs the folder of VirtualDub: choose a file "
                  "with \"VCF for deinterlacing\", \"VCF for separate output\" or \"VCF for LR "
                  "or OU output\".");
}

void checkSecondVirtualDub(const ConversionOptions& options) {
  if (!hasFullFolder(options.Edit_VD2)) {
    throw UserError("The file of \"VirtualDub #2\" (\"" + options.Edit_VD2 +
                    "\") has no full folder, so there is no folder for the second VirtualDub and "
                    "its job list. Choose VirtualDub.exe with its full path, or turn off \"Use 2 "
                    "VirtualDubs (faster)\".");
  }
  const std::string first = Folder(virtualDubPath(options));
  if (winpath::SamePath(Folder(options.Edit_VD2), first)) {
    throw UserError("\"VirtualDub #2\" (\"" + options.Edit_VD2 +
                    "\") lies in the folder of the first VirtualDub, " + first +
                    ", so its job list would replace the first one. Choose a VirtualDub in "
                    "another folder.");
  }
}

bool startsBatchFile(const ConversionOptions& options, const RunBuffers& run) {
  return run.BatWanted && options.CheckBox_Execute_ffmpeg;
}

bool startsVirtualDub(const ConversionOptions& options, const RunBuffers& run) {
  return run.JobListsWanted && options.CheckBox_Execute_VD;
}

[[noreturn]] void refuseOverwrite(const std::string& path) {
  throw UserError("An encoder would write \"" + path +
                  "\", a file that this run reads or writes, and destroy it. Set a file prefix "
                  "or choose another video extension.");
}

// An encoder output must not be a script of the run or a file its scripts read; a deinterlace
// job's output is an intermediate that the scripts read on purpose.
void checkEncoderOutputs(const ConversionOptions& options, const ClipPair& last,
                         const RunBuffers& run, bool startsEncoders) {
  std::unordered_set<std::string> written;
  for (const std::string& path : run.ScriptsWritten) {
    written.insert(winpath::CaseKey(path));
  }
  if (run.BatWanted) {
    written.insert(winpath::CaseKey(batchFilePath(last)));
  }
  if (options.RadioGroup_Colour_Match != kMatchNone) {
    written.insert(winpath::CaseKey(histogramScriptPath(last)));
  }
  // What a started encoder prints goes to a log file, which no encoder may write either.
  if (startsEncoders && startsBatchFile(options, run)) {
    written.insert(winpath::CaseKey(batchLogPath(last)));
  }
  if (startsEncoders && startsVirtualDub(options, run)) {
    written.insert(winpath::CaseKey(virtualDubLogPath(virtualDubPath(options))));
    if (options.CheckBox_2VD && run.PairCount > 1) {
      written.insert(winpath::CaseKey(virtualDubLogPath(options.Edit_VD2)));
    }
  }
  // Each pair records the files its scripts open once, so a deinterlace intermediate counts one
  // read, by its own pair; a second one is another pair's input or intermediate of that name.
  std::unordered_map<std::string, int> timesRead;
  for (const std::string& path : run.FilesOpenedByScripts) {
    ++timesRead[winpath::CaseKey(path)];
  }
  for (const auto* calls : {&run.FfmpegCalls, &run.JobCalls}) {
    for (const EncoderCall& call : *calls) {
      if (call.Output.empty()) {
        continue;
      }
      const std::string key = winpath::CaseKey(call.Output);
      const auto reads = timesRead.find(key);
      const int readsAllowed = call.Intermediate ? 1 : 0;
      if (written.contains(key) || (reads != timesRead.end() && reads->second > readsAllowed)) {
        refuseOverwrite(call.Output);
      }
    }
  }
}

} // namespace

std::string batchLogPath(const ClipPair& last) {
  return winpath::WithExt(batchFilePath(last), ".log");
}

std::string virtualDubLogPath(const std::string& virtualDub) {
  return Folder(virtualDub) + "VirtualDub.log";
}

void validateHandoffSettings(const ConversionOptions& options) {
  if (!options.CheckBox_VD_MakeJobs) {
    return;
  }
  checkFirstVirtualDub(options);
  if (options.CheckBox_2VD) {
    checkSecondVirtualDub(options);
  }
}

AfterRunResult finishRun(const ConversionOptions& options, const ClipPair& last, RunBuffers& run,
                         HostFiles& files, Launcher* launcher) {
  AfterRunResult result;
  if (run.PairCount <= 0) {
    return result;
  }
  checkEncoderOutputs(options, last, run, launcher != nullptr);

  const std::string batchFile = batchFilePath(last);
  if (run.BatWanted) {
    buildBatchFile(options, last, run);
    files.writeLines(batchFile, batchFileLines(run, batchFile));
  }
  if (run.JobListsWanted) {
    closeJobLists(run);
    files.writeLines(jobListPath1(options), run.JobList1);
    if (options.CheckBox_2VD) {
      files.writeLines(jobListPath2(options), run.JobList2);
    }
  }
  // The batch file's first call reads this script, so it is on disk before anything starts.
  if (options.RadioGroup_Colour_Match != kMatchNone) {
    files.writeLines(histogramScriptPath(last), run.ScriptHist);
  }

  if (launcher == nullptr) {
    return result;
  }
  const auto start = [&](const LaunchRequest& request) {
    try {
      launcher->open(request);
    } catch (const UserError& error) {
      result.launchFailures.push_back(error.what());
    }
  };
  if (startsBatchFile(options, run)) {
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
      result.launchFailures.push_back("Cannot start \"" + batchFile + "\". " + *unreachable);
    } else {
      start({batchFile, {}, Folder(batchFile), batchLogPath(last)});
    }
  }
  if (startsVirtualDub(options, run)) {
    const std::string first = virtualDubPath(options);
    start({first, {"/r", "/x"}, Folder(first), virtualDubLogPath(first)});
    if (options.CheckBox_2VD && run.PairCount > 1) {
      start({options.Edit_VD2,
             {"/r", "/x"},
             Folder(options.Edit_VD2),
             virtualDubLogPath(options.Edit_VD2)});
    }
  }
  return result;
}

} // namespace qm
