/*
 * Builds the VirtualDub job lists, in Sylia script format, for the run's pairs. prepareJobLists
 * runs first: it counts the jobs of one pair by planning an empty pair, resets the counters, and
 * writes each header with a job count fixed in advance. appendJobs then plans each pair's jobs
 * (deinterlacing jobs first, then output jobs or Deshaker pass jobs). It writes each job as an
 * entry, converts the entry to run.ScriptCodePage, and appends it to list 1 or list 2.
 * closeJobLists ends both lists. The code shares the counters, run.JobCalls and the .vcf lines
 * with the rest of the run through RunBuffers.
 */
#include "handoff/joblist.h"

#include "model/deshakenames.h"
#include "model/optionitems.h"

#include "platform/codepage.h"
#include "platform/winpath.h"

#include <cstdio>
#include <vector>

namespace qm {
namespace {

using winpath::Folder;
using winpath::Name;
using winpath::WithExt;

// One job before it becomes an EncoderCall. deshakerPass 0 means no Deshaker pass and 1 or 2 names
// the pass. intermediate marks a deinterlaced output that the pair's scripts read.
struct JobPlan {
  std::string script;
  std::string output;
  JobSettings settings;
  bool intermediate;
  int deshakerPass = 0;
  std::string deshakerLog{};
};

// `analysed` is false for the right output of views stabilised alike: no pass 1 of its own, its
// pass 2 reading the log of the left output's pass 1 just before it in the same list.
void addOutputJobs(const ConversionOptions& options, const ClipPair& pair,
                   const std::string& script, JobSettings settings, std::vector<JobPlan>& jobs,
                   bool analysed = true) {
  // Pass 2 saves to this name, so a stabilised view still ends in the .avi named after the view's
  // own script.
  const std::string output = WithExt(script, ".avi");
  if (!writesDeshakerPasses(options)) {
    jobs.push_back({script, output, settings, false});
    return;
  }
  // The run writes only the pass scripts. Pass 1 writes the Deshaker log that pass 2 reads, and a
  // list runs its jobs one after the other, so pass 1 goes first in the same list. VirtualDub
  // saves what pass 1 shows under the pass script's own name; pass 2 saves the view's file.
  const std::string log = DeshakerLogPath(pair.ScriptPathL, analysed ? script : pair.ScriptPathL);
  if (analysed) {
    const std::string pass1 = DeshakeName(script, 1);
    jobs.push_back({pass1, WithExt(pass1, ".avi"), settings, false, 1, log});
  }
  jobs.push_back({DeshakeName(script, 2), output, settings, false, 2, log});
}

// The jobs of one pair, in their order. Their number does not depend on the pair's names.
std::vector<JobPlan> jobsFor(const ConversionOptions& options, const ClipPair& pair) {
  std::vector<JobPlan> jobs;
  if (options.CheckBox_Output_DI) {
    for (const std::string* script : {&pair.DeintScriptPathL, &pair.DeintScriptPathR}) {
      const std::string output = WithExt(*script, ".avi");
      // Only what the pair's scripts read as its intermediate: never one of its inputs.
      const bool intermediate =
          !winpath::SamePath(output, pair.LeftFile) && !winpath::SamePath(output, pair.RightFile);
      jobs.push_back({*script, output, JobSettings::Deinterlace, intermediate});
    }
  }
  // With CheckBox_Output_DI_Phase the pair gets only its deinterlacing jobs, or none when
  // CheckBox_Output_DI is off.
  if (options.CheckBox_Output_DI_Phase) {
    return jobs;
  }
  switch (options.RadioGroup_Output_Format) {
  case kOutputSeparate:
    addOutputJobs(options, pair, pair.ScriptPathL, JobSettings::Separate, jobs);
    addOutputJobs(options, pair, pair.ScriptPathR, JobSettings::Separate, jobs,
                  !deshakesBothAlike(options));
    break;
  case kOutputSideBySide:
    addOutputJobs(options, pair, pair.ScriptPathLR, JobSettings::LR, jobs);
    break;
  case kOutputOverUnder:
    addOutputJobs(options, pair, pair.ScriptPathOU, JobSettings::LR, jobs);
    break;
  // Any other format is written as one output from the left script, with the Separate settings.
  default:
    addOutputJobs(options, pair, pair.ScriptPathL, JobSettings::Separate, jobs);
    break;
  }
  return jobs;
}

void addHeader(LineBuffer& list, int jobCount) {
  list.add("// VirtualDub job list (Sylia script format) done by Quillmere");
  list.add("// This is a program generated file -- edit at your own risk.");
  list.add("//");
  list.add("// $signature 0 1");
  list.add("// $numjobs " + std::to_string(jobCount));
  list.add("//");
  list.add("");
}

std::string jobId(std::uint64_t counter) {
  char digits[24];
  // At least eight uppercase hex digits, zero-padded; 24 bytes hold all 16 digits of a 64-bit
  // value plus the terminator.
  std::snprintf(digits, sizeof digits, "%08llX", static_cast<unsigned long long>(counter));
  return digits;
}

void addJob(const EncoderCall& job, int number, std::uint64_t id, const RunBuffers& run,
            LineBuffer& list) {
  list.add("// $job \"Job " + std::to_string(number) + "\"");
  list.add("// $input \"" + job.Input + "\"");
  list.add("// $output \"" + job.Output + "\"");
  list.add("// $state 0");
  list.add("// $id 88527e6a" + jobId(id));
  list.add("// $start_time 00000000 00000000");
  list.add("// $end_time 00000000 00000000");
  list.add("// $script");
  list.add("");
  addJobScript(job, run, list);
  list.add("");
  list.add("// $endjob");
  list.add("//");
  list.add("//--------------------------------------------------");
}

} // namespace

void prepareJobLists(const ConversionOptions& options, RunBuffers& run) {
  // An empty pair gives the count because the number of jobs never depends on names. For example,
  // separate output with deinterlacing and no Deshaker gives 2 + 2 = 4.
  run.JobsPerPair = static_cast<int>(jobsFor(options, ClipPair{}).size());
  run.JobIdCounter = 540647;
  run.JobCount1 = 0;
  run.JobCount2 = 0;
  run.JobCalls.clear();
  if (!run.JobListsWanted) {
    return;
  }
  if (options.CheckBox_2VD) {
    // With five pairs, the odd pairs 1, 3 and 5 go to list 1, which is (5+1)/2 = 3 pairs, and
    // pairs 2 and 4 go to list 2, which is 5/2 = 2. This matches the split appendJobs makes by
    // pair number.
    addHeader(run.JobList1, (run.PairCount + 1) / 2 * run.JobsPerPair);
    addHeader(run.JobList2, run.PairCount / 2 * run.JobsPerPair);
  } else {
    addHeader(run.JobList1, run.PairCount * run.JobsPerPair);
  }
}

void appendJobs(const ConversionOptions& options, const ClipPair& pair, RunBuffers& run) {
  // Even-numbered pairs go to the second list, the same split that the header counts assume.
  const bool second = options.CheckBox_2VD && pair.Number % 2 == 0;
  LineBuffer& list = second ? run.JobList2 : run.JobList1;
  int& count = second ? run.JobCount2 : run.JobCount1;
  for (JobPlan& job : jobsFor(options, pair)) {
    ++count;
    // One counter serves both lists, so no two jobs of the run get the same id.
    ++run.JobIdCounter;
    EncoderCall call{std::move(job.script), std::move(job.output), job.intermediate,
                     pair.Number,           job.deshakerPass,      std::move(job.deshakerLog),
                     second ? 2 : 1,        job.settings};
    // The list holds its jobs as VirtualDub reads them, each converted once, as it comes.
    LineBuffer text;
    // count is the job's number within its own list, and it starts at 1 in each list.
    addJob(call, count, run.JobIdCounter, run, text);
    list.addAll(jobListLines(text, run, second ? jobListPath2(options) : jobListPath1(options)));
    run.JobCalls.push_back(std::move(call));
  }
}

LineBuffer jobListLines(const LineBuffer& lines, const RunBuffers& run, const std::string& file) {
  return linesInCodePage(lines, run.ScriptCodePage, file, "VirtualDub reads a job list");
}

// Both lists are ended even when only list 1 is used; planHandoff writes JobList2 only with
// CheckBox_2VD.
void closeJobLists(RunBuffers& run) {
  run.JobList1.add("// $done");
  run.JobList2.add("// $done");
}

std::string virtualDubPath(const ConversionOptions& options) {
  for (const std::string* text :
       {&options.Edit_vcf_deint, &options.Edit_vcf_separate, &options.Edit_vcf_LR}) {
    // The first non-empty text wins. For example, with only Edit_vcf_LR set, VirtualDub is looked
    // for in that file's folder.
    if (!text->empty()) {
      return Folder(*text) + "VirtualDub.exe";
    }
  }
  return {};
}

std::string jobListPath1(const ConversionOptions& options) {
  return Folder(virtualDubPath(options)) + "VirtualDub.jobs";
}

std::string jobListPath2(const ConversionOptions& options) {
  return Folder(options.Edit_VD2) + "VirtualDub.jobs";
}

void addJobScript(const EncoderCall& job, const RunBuffers& run, LineBuffer& lines) {
  lines.add("VirtualDub.Open(\"" + EscapeSyliaPath(job.Input) + "\",\"\",0);");
  switch (job.Settings) {
  case JobSettings::Deinterlace:
    lines.addAll(run.VcfDeintLines);
    break;
  case JobSettings::Separate:
    lines.addAll(run.VcfSeparateLines);
    break;
  case JobSettings::LR:
    lines.addAll(run.VcfLRLines);
    break;
  case JobSettings::None:
    break;
  }
  lines.add("VirtualDub.subset.Delete();");
  lines.add("VirtualDub.project.ClearTextInfo();");
  lines.add("  // -- $reloadstop --");
  lines.add("VirtualDub.SaveAVI(\"" + EscapeSyliaPath(job.Output) + "\");");
  lines.add("VirtualDub.audio.SetSource(1);");
  lines.add("VirtualDub.Close();");
}

std::string EscapeSyliaPath(const std::string& path) {
  std::string result;
  // The reserve allows for one backslash in eight and grows if there are more. For example,
  // C:\a\b.avi becomes C:\\a\\b.avi.
  result.reserve(path.size() + path.size() / 8);
  for (char c : path) {
    result += c;
    if (c == '\\') {
      result += '\\';
    }
  }
  return result;
}

} // namespace qm
