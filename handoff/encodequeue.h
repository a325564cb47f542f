#pragma once

#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "model/runbuffers.h"
#include "platform/filelocks.h"
#include "platform/hostfiles.h"
#include "platform/jobprocess.h"
#include "platform/launcher.h"
#include "platform/linecutter.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qm {

// The encoders the queue runs.
enum class EncoderKind { Ffmpeg, VirtualDub };

// What the queue knows of one encoder: a row of the table of encoders. A new encoder is one row
// here, its kind above and the function that builds its jobs.
struct EncoderRow {
  EncoderKind kind;
  const char* name; // as it is shown: "ffmpeg", "VirtualDub"
  // The log file of a job over `script`.
  std::string (*logPath)(const std::string& script);
  // It reports progress on its standard output (ffmpeg's "-progress pipe:1" blocks); its other
  // encoders' standard output goes into the log.
  bool reportsProgress;
  // It reads a script file that the run writes for its job alone (see encodeScript).
  bool ownScript;
};

// The row of `kind`.
const EncoderRow& encoderRow(EncoderKind kind);

// One encode of the queue: the program call of one batch-file line or of one VirtualDub job,
// the jobs that must have ended well before it starts, and what it writes.
struct EncodeJob {
  EncoderKind kind = EncoderKind::Ffmpeg;
  std::string script;    // what it encodes
  LaunchRequest request; // the program, its arguments, the folder it runs in and its log file
  // The file it writes; empty: none. A job that ends well without it there has failed; one that
  // fails or is cancelled leaves it only when it was there before and the job did not touch it.
  std::string output;
  // An encoder with a script of its own (VirtualDub): the script file that the run writes for it
  // (the job's entry of its job list as a script of its own, see encodeScript) and the
  // index of its call in run.JobCalls.
  std::string jobScript;
  std::size_t jobCall = 0;
  bool reportsProgress = false;       // ffmpeg: progress blocks on its standard output
  std::vector<std::size_t> dependsOn; // indexes of earlier jobs
  // The file at `output` that the run may replace, as the disk names it (see allowReplacing);
  // empty: none. Anything else there when the job is to start keeps it from starting.
  std::string replaces{};

  bool operator==(const EncodeJob&) const = default;
};

// The log file of an ffmpeg job over `script`: beside it, the script's name with ".log" added
// ("a_LR.avs" logs to "a_LR.avs.log").
std::string encodeLogPath(const std::string& script);
// The script file and the log file of a VirtualDub job over `script`: beside it, the script's
// name with ".vdub.vcf" and ".vdub.log" added.
std::string virtualDubScriptPath(const std::string& script);
std::string virtualDubJobLogPath(const std::string& script);

// The encoder that runs `job`, as it is shown: "ffmpeg" or "VirtualDub".
const char* encoderName(const EncodeJob& job);
// What a job's row shows after its script, in the window and in the CLI's lines: the encoder in
// brackets (" (VirtualDub)"), except for ffmpeg, the queue's usual encoder.
std::string encoderMark(const EncodeJob& job);

// The jobs of a run (see planHandoff) whose last pair is `last`, in an order in which each
// job comes after every job that writes what it reads:
// - with job lists, one job per job of the lists that deinterlaces (run by the VirtualDub of its
//   list as "/s <its script> /x" in its script's folder);
// - with the batch file, the histogram pass (with colour matching) and one job per ffmpeg call
//   of the batch file, started in the batch file's folder with the arguments of its line and
//   "-progress pipe:1" in front;
// - with job lists, the other jobs of the lists.
// Each ffmpeg job says whether it may write over a file that exists: "-y" with `replaceOutputs`,
// else "-n" (neither when the parameters hold one).
// A job waits for the jobs that write what it reads and for those that read what it overwrites:
// the deinterlaced files of its pair (the histogram pass: of every pair), the histograms (every
// encode with colour matching) and the Deshaker log of its view (pass 1 writes it, pass 2 reads
// it; with both eyes stabilised alike, the right view's pass 2 reads the left view's log).
std::vector<EncodeJob> planEncodeJobs(const ConversionOptions& options, const ClipPair& last,
                                      const RunBuffers& run, bool replaceOutputs);

// The outputs of `jobs`, in their order.
std::vector<std::string> encodeOutputs(const std::vector<EncodeJob>& jobs);

// Lets the jobs of `jobs` whose output is a key of `replaced` write over the file there, which
// the value names as the disk names it (HostFiles::openedAs): the job's `replaces`, and for
// ffmpeg "-y" in place of the "-n" that planEncodeJobs gave it (not where the parameters decide
// it).
void allowReplacing(std::vector<EncodeJob>& jobs,
                    const std::map<std::string, std::string>& replaced);

// The script file of the VirtualDub job `job` (one of planEncodeJobs over `run`) as VirtualDub
// reads it: its entry of its job list as a script of its own.
LineBuffer encodeScript(const EncodeJob& job, const RunBuffers& run);

// The files the jobs of `jobs` write besides their outputs: each job's log file and each
// VirtualDub job's script.
std::vector<std::string> encodeQueueFiles(const std::vector<EncodeJob>& jobs);

// How many encodes run at once unless the user says otherwise: the settings' "Queue Jobs" when
// above 0 (at most kMaxQueueJobs), else one per core (AviSynth runs each script on one).
int encodeSlots(const ConversionOptions& options);

// What ffmpeg's "-progress" output says, read block by block.
class FfmpegProgress {
public:
  // Reads more of the output; a block counts once its "progress=" line has come. Only the
  // "key=value" lines of the blocks are progress (the key of lower-case letters, digits and
  // "_"): returns every other whole line read (what Wine or the program printed there), each
  // with its line end, for the job's log. A line longer than kOutputLineCap bytes is cut there.
  std::string feed(const std::string& text);
  // The output's last line when it had no line end and is no progress line (see feed()), once
  // the output has ended; empty otherwise.
  std::string rest();
  // Reads the input's duration from ffmpeg's log ("Duration: 00:01:02.50,"); false when the log
  // does not hold it (yet). Figures that are no finite number ("inf", "nan", hours beyond any
  // clock) are read as absent, here and in the output.
  bool readDuration(const std::string& log);

  double encodedSeconds() const { return m_encoded; }
  std::optional<double> durationSeconds() const { return m_duration; }
  // Seconds of video encoded per second of time, as ffmpeg says ("speed=1.5x").
  std::optional<double> speed() const { return m_speed; }
  bool ended() const { return m_ended; }
  // Encoded time against the duration, 0 to 1; nothing while the duration is unknown.
  std::optional<double> fraction() const;
  // Seconds left at the speed ffmpeg names, else at the mean speed over `elapsedSeconds`;
  // nothing when that is unknown or above kLongestClockSeconds (a speed near 0).
  std::optional<double> secondsLeft(double elapsedSeconds) const;

private:
  // The lines not yet read whole, each cut at kOutputLineCap bytes.
  LineCutter m_cutter;
  std::string m_partial;
  double m_pendingTime = -1;
  std::optional<double> m_pendingSpeed;
  double m_encoded = 0;
  std::optional<double> m_duration;
  std::optional<double> m_speed;
  bool m_ended = false;
};

// The longest time clockText shows, "999:59:59": about six weeks.
inline constexpr double kLongestClockSeconds = 999 * 3600 + 59 * 60 + 59;

// A time left or taken as it is shown: hours, minutes and seconds, "1:02:03", to the nearest
// second; a time below 0 (or not a number) as 0, one above kLongestClockSeconds as that.
std::string clockText(double seconds);

// Cancelling: asked to end, its processes not yet ended.
enum class JobState { Waiting, Running, Cancelling, Done, Failed, Cancelled, NotRun };

// The word a state is shown with: "waiting", "running", "cancelling", "done", "failed",
// "cancelled", "not run".
const char* stateName(JobState state);

// True for the states of a job that did not end well: failed, cancelled or not run.
bool endedBadly(JobState state);

struct JobStatus {
  JobState state = JobState::Waiting;
  FfmpegProgress progress;
  std::optional<std::chrono::steady_clock::time_point> started;
  double elapsedSeconds = 0; // while it runs, and at its end
  // Failed: its exit status and the last lines of its log; Cancelled or NotRun: why.
  std::string message;
};

// Runs the jobs, at most `slots` at once, each once every job it depends on has ended well. A
// job that fails or is cancelled leaves its dependants not run. Driven from one thread: call
// step() every few tenths of a second.
class EncodeQueue {
public:
  // `starter` outlives the queue; `slots` below 1 counts as 1. The queue holds `locks` (those of
  // its outputs and logs) until no job waits or runs.
  EncodeQueue(std::vector<EncodeJob> jobs, JobStarter& starter, int slots,
              std::shared_ptr<FileLocks> locks = nullptr);
  ~EncodeQueue();
  EncodeQueue(const EncodeQueue&) = delete;
  EncodeQueue& operator=(const EncodeQueue&) = delete;

  // Notes the jobs that ended, reads progress, starts what may start. Returns false once no job
  // waits or runs.
  bool step();
  // Asks job `index` (and every process it started) to end when it runs: it is "cancelling" until
  // they have ended, then cancelled, its half-written output removed and its dependants marked;
  // the queue's steps end them for good once kCancelSeconds have passed. A waiting job is only
  // marked. Never waits.
  void cancel(std::size_t index);
  void cancelAll();

  // How long a cancelled job's processes have to end before the queue ends them at once (their
  // own deadline is shorter).
  static constexpr double kCancelSeconds = 3.0;

  const std::vector<EncodeJob>& jobs() const { return m_jobs; }
  const std::vector<JobStatus>& status() const { return m_status; }
  std::size_t running() const;
  // The share of the queue done, 0 to 1: every job done counts whole, a running one by its
  // progress, one that failed, was cancelled or did not run nothing.
  double overall() const;
  // How many jobs are done of how many, then how many run, are cancelling, failed, were
  // cancelled and did not run, each where there are any: "1 of 4 done, 1 running, 1 failed,
  // 1 not run".
  std::string counts() const;
  // True when every job ended well.
  bool succeeded() const;

private:
  void end(std::size_t index, JobState state, std::string message);
  // Ends a cancelling job once its processes have ended or its deadline has passed.
  void endCancelled(std::size_t index);
  void markDependants(std::size_t index);
  // Why job `index` must not start: a file at its output, found as Wine and Windows open it,
  // that the run may not replace (it came after the run's check, or in another letter case, or
  // as a link). Nothing when it may start.
  std::optional<std::string> outputInTheWay(std::size_t index) const;

  std::vector<EncodeJob> m_jobs;
  std::vector<JobStatus> m_status;
  std::vector<std::unique_ptr<JobProcess>> m_processes;
  // What was at each started job's output right before its start.
  std::vector<std::optional<FileStamp>> m_outputsBefore;
  // When each cancelling job's processes are ended at once.
  std::vector<std::chrono::steady_clock::time_point> m_cancelDeadlines;
  JobStarter& m_starter;
  int m_slots;
  std::shared_ptr<FileLocks> m_locks;
};

} // namespace qm
