#include "handoff/afterrun.h"

#include "model/optionitems.h"

#include "handoff/ffmpegbatch.h"
#include "handoff/joblist.h"
#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/filenames.h"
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

[[noreturn]] void refuseOverwrite(const std::string& path) {
  throw UserError("An encoder would write \"" + path +
                  "\", a file that this run reads or writes, and destroy it. Set a file prefix "
                  "or choose another video extension.");
}

std::string quoted(const std::string& text) {
  return "\"" + filenames::Shown(text) + "\"";
}

// The first character of `text` that would break a batch-file line apart; 0 when there is none.
// A tab is a blank to the command interpreter.
char lineBreaker(const std::string& text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7F) {
      return c;
    }
  }
  return 0;
}

std::string characterName(char c) {
  return c == '\r'   ? "a line break (<CR>)"
         : c == '\n' ? "a line break (<LF>)"
                     : "the control character " + filenames::Shown(std::string(1, c));
}

void checkBatchSettings(const ConversionOptions& options) {
  if (const char c = lineBreaker(options.Edit_coding_presets); c != 0) {
    throw UserError("The ffmpeg parameters " + quoted(options.Edit_coding_presets) + " hold " +
                    characterName(c) +
                    ", which would add lines of their own to the batch file. Write them on one "
                    "line.");
  }
  const struct {
    const char* caption;
    const std::string* text;
  } names[] = {{"The location of ffmpeg", &options.Label_ffmpeg},
               {"The video extension", &options.Edit_Video_Extension}};
  for (const auto& name : names) {
    if (const char c = lineBreaker(*name.text); c != 0) {
      throw UserError(std::string(name.caption) + " " + quoted(*name.text) + " holds " +
                      characterName(c) +
                      ", which would break the lines of the batch file apart. Choose it again.");
    }
    if (name.text->find('"') != std::string::npos) {
      throw UserError(std::string(name.caption) + " " + quoted(*name.text) +
                      " holds a double quote (\"), which would end the name early in the lines "
                      "of the batch file. Choose it again.");
    }
  }
}

[[noreturn]] void refuseReadFile(const std::string& path, const std::string& read) {
  throw UserError("Cannot create file \"" + path + "\". This run reads that file (\"" + read +
                  "\"), and writing it would destroy it.");
}

// A name the batch file or a job list holds.
void checkHandoffName(const std::string& path) {
  filenames::CheckQuotable(path);
  filenames::CheckWindowsName(path);
}

// An encoder output must not be a script of the run or a file its scripts read; a deinterlace
// job's output is an intermediate that the scripts read on purpose.
// Each pair records the files its scripts open once, so a deinterlace intermediate counts one
// read (in `read`), by its own pair; a second one is another pair's input or intermediate of
// that name. `written` holds the run's scripts.
void checkEncoderOutputs(const std::vector<std::string>& handoffFiles, const RunBuffers& run,
                         const HostFiles& files, const FileSet& otherReads, const FileSet& read,
                         FileSet& written) {
  for (const std::string& path : handoffFiles) {
    written.add(path);
  }
  for (const auto* calls : {&run.FfmpegCalls, &run.JobCalls}) {
    for (const EncoderCall& call : *calls) {
      if (call.Output.empty()) {
        continue;
      }
      checkHandoffName(call.Output);
      const auto keys = files.identityKeys(call.Output);
      const auto* reads = read.findKeys(keys);
      const int readsAllowed = call.Intermediate ? 1 : 0;
      if (written.findKeys(keys) != nullptr || otherReads.findKeys(keys) != nullptr ||
          (reads != nullptr && reads->count > readsAllowed)) {
        refuseOverwrite(call.Output);
      }
    }
  }
}

// With both hand-offs on, ffmpeg and VirtualDub would write one file each without knowing of
// the other.
void checkTwoEncoders(const RunBuffers& run, const HostFiles& files) {
  if (!run.BatWanted || !run.JobListsWanted) {
    return;
  }
  FileSet ffmpegOutputs(files);
  for (const EncoderCall& call : run.FfmpegCalls) {
    if (!call.Output.empty()) {
      ffmpegOutputs.add(call.Output);
    }
  }
  for (const EncoderCall& call : run.JobCalls) {
    if (call.Output.empty()) {
      continue;
    }
    if (const auto* both = ffmpegOutputs.find(call.Output)) {
      throw UserError("ffmpeg (the batch file) and VirtualDub (the job list) would both write \"" +
                      both->path +
                      "\", and one would destroy what the other wrote. Choose another video "
                      "extension, or turn off \"Make ffmpeg *.bat file\" or \"Make VirtualDub "
                      "Job file(s)\".");
    }
  }
}

// "Cannot start <encoder>: <why> <fix> Nothing was written."
[[noreturn]] void refuseProgram(const char* encoder, const std::string& why,
                                const std::string& fix) {
  throw UserError(std::string("Cannot start ") + encoder + ": " + why + " " + fix +
                  " Nothing was written.");
}

// What to choose in place of a program that is not a Windows program.
std::string windowsProgramFix(const char* encoder) {
  return std::string(encoder) == "ffmpeg"
             ? "Choose a Windows ffmpeg.exe built with AviSynth support (scripts/get-encoders.sh "
               "sets one up under Wine)."
             : "Choose the VirtualDub.exe of a Windows VirtualDub.";
}

// Refuses `winPath`, the program of `encoder` that `setting` places, when it is not a file, or
// not a Windows program: Windows or Wine would not start it, and the batch file's log would hold
// only the command interpreter's "Can't recognize".
void checkProgram(const HostFiles& files, ProgramHost host, const char* encoder,
                  const std::string& winPath, const std::string& setting, const std::string& fix) {
  const std::string shown = shownWithHost(files.driveMap(), winPath) + ", " + setting + ", ";
  if (const auto what =
          host == ProgramHost::Wine ? files.notAWindowsProgram(winPath) : std::nullopt) {
    refuseProgram(encoder, shown + "is " + *what + ", not a Windows program.",
                  windowsProgramFix(encoder));
  }
  if (files.exists(winPath)) {
    return;
  }
  refuseProgram(encoder, shown + (files.present(winPath) ? "is not a file." : "does not exist."),
                fix);
}

const char* const kFfmpegSetting = "\"Select ffmpeg.exe\" (quillmere-cli: --ffmpeg)";

void checkFfmpeg(const ConversionOptions& options, const HostFiles& files, ProgramHost host,
                 EncoderStart start) {
  const std::string program = ffmpegProgram(options);
  if (program != "ffmpeg.exe") {
    checkProgram(files, host, "ffmpeg", program,
                 std::string("the location chosen with ") + kFfmpegSetting,
                 "Choose ffmpeg.exe again.");
    return;
  }
  const std::string unset = std::string("no location is chosen with ") + kFfmpegSetting;
  if (start == EncoderStart::Queue) {
    refuseProgram("ffmpeg", unset + ", and the encode queue starts a program only by its location.",
                  "Choose ffmpeg.exe.");
  }
  // The batch file calls "ffmpeg.exe", which its command interpreter looks for on its search
  // path.
  std::string searched;
  for (const std::string& folder : commandSearchFolders()) {
    const std::string candidate =
        folder + (folder.ends_with('\\') || folder.ends_with('/') ? "" : "\\") + program;
    if (files.exists(candidate)) {
      if (const auto what =
              host == ProgramHost::Wine ? files.notAWindowsProgram(candidate) : std::nullopt) {
        refuseProgram("ffmpeg",
                      unset + ", and the ffmpeg.exe that the command interpreter finds, " +
                          shownWithHost(files.driveMap(), candidate) + ", is " + *what +
                          ", not a Windows program.",
                      windowsProgramFix("ffmpeg"));
      }
      return;
    }
    searched += (searched.empty() ? "" : ", ") + shownWithHost(files.driveMap(), folder);
  }
  refuseProgram("ffmpeg",
                unset +
                    ", and the command interpreter that runs the batch file finds no ffmpeg.exe "
                    "in the folders it searches" +
                    (searched.empty() ? std::string(".") : ": " + searched + "."),
                "Choose ffmpeg.exe.");
}

void checkFirstVirtualDubProgram(const ConversionOptions& options, const HostFiles& files,
                                 ProgramHost host) {
  const struct {
    const char* caption;
    const char* key;
    const std::string* text;
  } vcfs[] = {{"VCF for deinterlacing", "File.VCF deint", &options.Edit_vcf_deint},
              {"VCF for separate output", "File.VCF separate", &options.Edit_vcf_separate},
              {"VCF for LR or OU output", "File.VCF LR", &options.Edit_vcf_LR}};
  for (const auto& vcf : vcfs) {
    if (!vcf.text->empty()) {
      checkProgram(files, host, "VirtualDub", virtualDubPath(options),
                   std::string("the VirtualDub.exe beside the file of \"") + vcf.caption +
                       "\" (quillmere-cli: --set \"" + vcf.key + "=...\")",
                   "Put VirtualDub.exe there, or choose a .vcf file in the folder of "
                   "VirtualDub.exe.");
      return;
    }
  }
}

// Refuses `path` when something that is not a regular file is in its way or its name is longer
// than the host takes: found before the first file is written.
void checkWritable(const HostFiles& files, const std::string& path) {
  if (const auto why = files.whyNotWritable(path)) {
    throw UserError("Cannot create file \"" + path + "\". " + *why + " Nothing was written.");
  }
}

} // namespace

bool startsAnEncoder(const ConversionOptions& options, EncoderStart start) {
  return encoderStarts(options, start).any();
}

void checkEncoderPrograms(const ConversionOptions& options, const HandoffPlan& plan,
                          const HostFiles& files, ProgramHost host) {
  bool ffmpeg = false;
  bool first = false;
  bool second = false;
  const auto note = [&](EncoderKind kind, const std::string& program) {
    if (kind == EncoderKind::Ffmpeg) {
      ffmpeg = true;
    } else if (options.CheckBox_2VD && program == options.Edit_VD2) {
      second = true;
    } else {
      first = true;
    }
  };
  for (const PlannedStart& start : plan.starts) {
    note(start.kind, start.request.file);
  }
  for (const EncodeJob& job : plan.jobs) {
    note(job.kind, job.request.file);
  }
  if (ffmpeg) {
    checkFfmpeg(options, files, host, plan.start);
  }
  if (first) {
    checkFirstVirtualDubProgram(options, files, host);
  }
  if (second) {
    checkProgram(files, host, "the second VirtualDub", options.Edit_VD2,
                 "the file of \"VirtualDub #2\" (quillmere-cli: --virtualdub2)",
                 "Choose VirtualDub.exe with \"VirtualDub #2\", or turn off \"Use 2 VirtualDubs "
                 "(faster)\".");
  }
}

LineBuffer scriptLines(const LineBuffer& lines, const RunBuffers& run, const std::string& path) {
  return linesInCodePage(lines, run.ScriptCodePage, path, "AviSynth reads a script");
}

std::string batchLogPath(const ClipPair& last) {
  return winpath::WithExt(batchFilePath(last), ".log");
}

std::string virtualDubLogPath(const std::string& virtualDub) {
  return Folder(virtualDub) + "VirtualDub.log";
}

void validateHandoffSettings(const ConversionOptions& options) {
  if (options.CheckBox_ffmpeg_make) {
    checkBatchSettings(options);
  }
  if (!options.CheckBox_VD_MakeJobs) {
    return;
  }
  checkFirstVirtualDub(options);
  if (options.CheckBox_2VD) {
    checkSecondVirtualDub(options);
  }
}

std::vector<FileLocks::File> filesToLock(const HandoffPlan& plan, const RunBuffers& run,
                                         const HostFiles& files) {
  std::vector<FileLocks::File> locked;
  const auto add = [&](const std::string& path, FileLocks::Use use) {
    locked.push_back({path, files.lockKey(path), use});
  };
  const bool queued = plan.start == EncoderStart::Queue && !plan.jobs.empty();
  if (queued) {
    for (const std::string& output : encodeOutputs(plan.jobs)) {
      add(output, FileLocks::Use::Encode);
    }
  }
  // The calls that the run's encoders make: the queue's jobs are the calls collected; the batch
  // file calls ffmpeg on every call collected, each VirtualDub works through its list.
  std::vector<const EncoderCall*> calls;
  for (const EncoderKind kind : {EncoderKind::Ffmpeg, EncoderKind::VirtualDub}) {
    const bool started =
        std::any_of(plan.starts.begin(), plan.starts.end(),
                    [kind](const PlannedStart& start) { return start.kind == kind; });
    if (!started && !queued) {
      continue;
    }
    for (const EncoderCall& call : kind == EncoderKind::Ffmpeg ? run.FfmpegCalls : run.JobCalls) {
      calls.push_back(&call);
      if (started && !call.Output.empty()) {
        add(call.Output, FileLocks::Use::Encode);
      }
    }
  }
  for (const std::string& log : encoderLogs(plan)) {
    add(log, FileLocks::Use::Write);
  }
  // What the encodes write besides their outputs and read again: the Deshaker's logs (pass 1
  // writes one, pass 2 reads it) and the histograms (the histogram script writes them, the
  // scripts of colour matching read them).
  for (const EncoderCall* call : calls) {
    if (!call->DeshakerLog.empty()) {
      add(call->DeshakerLog, FileLocks::Use::Write);
    }
  }
  if (!calls.empty()) {
    for (const std::string& histogram : run.HistogramFiles) {
      add(histogram, FileLocks::Use::Write);
    }
  }
  for (const PlannedFile& file : plan.files) {
    add(file.path, FileLocks::Use::Write);
  }
  return locked;
}

void checkHandoffPlan(const HandoffPlan& plan, const RunBuffers& run, const HostFiles& files,
                      const std::vector<std::string>& otherReads) {
  if (run.PairCount <= 0) {
    return;
  }
  FileSet reads(files);
  for (const std::string& path : otherReads) {
    reads.add(path);
  }
  FileSet inputs(files);
  for (const std::string& path : run.FilesOpenedByScripts) {
    inputs.add(path);
  }
  const std::vector<std::string> logs = encoderLogs(plan);
  // What is in the way of a file the run writes (a folder of its name), or a name longer than
  // the host takes, would stop the run after its first files.
  for (const PlannedFile& file : plan.files) {
    checkWritable(files, file.path);
  }
  for (const std::string& log : logs) {
    checkWritable(files, log);
  }
  // The files of the hand-off, and what the started or queued encoders print: a log file, which
  // nothing else of the run may be.
  std::vector<std::string> handoffFiles;
  FileSet scripts(files);
  for (const PlannedFile& file : plan.files) {
    if (file.pair == 0) {
      handoffFiles.push_back(file.path);
      continue;
    }
    if (const auto* read = reads.find(file.path)) {
      refuseReadFile(file.path, read->path);
    }
    scripts.add(file.path);
  }
  handoffFiles.insert(handoffFiles.end(), logs.begin(), logs.end());
  for (const std::string& path : handoffFiles) {
    checkHandoffName(path);
    const auto keys = files.identityKeys(path);
    if (const auto* read = reads.findKeys(keys)) {
      refuseReadFile(path, read->path);
    }
    if (const auto* input = inputs.findKeys(keys)) {
      refuseReadFile(path, input->path);
    }
    if (scripts.findKeys(keys) != nullptr) {
      throw UserError("Cannot create file \"" + path +
                      "\". This run writes a script of that name, and writing it again would "
                      "replace it. Set a file prefix or rename the input.");
    }
  }
  checkEncoderOutputs(handoffFiles, run, files, reads, inputs, scripts);
  checkTwoEncoders(run, files);
}

} // namespace qm
