#include "handoff/encodequeue.h"

#include "model/deshakenames.h"
#include "model/optionitems.h"

#include "handoff/ffmpegbatch.h"
#include "handoff/joblist.h"
#include "platform/error.h"
#include "platform/filenames.h"
#include "platform/logtail.h"
#include "platform/winpath.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <thread>
#include <unordered_map>

namespace qm {
namespace {

using winpath::Folder;

const std::vector<std::string> kProgressArguments{"-progress", "pipe:1"};

std::optional<double> number(std::string_view text) {
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "inf" and "nan" are numbers to from_chars, but no time or speed.
  if (error != std::errc() || end == text.data() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// "HH:MM:SS.fraction", with a leading minus before ffmpeg has a first timestamp.
std::optional<double> clockTime(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  const std::size_t first = text.find(':');
  const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
  if (second == std::string_view::npos) {
    return std::nullopt;
  }
  const auto hours = number(text.substr(0, first));
  const auto minutes = number(text.substr(first + 1, second - first - 1));
  const auto seconds = number(text.substr(second + 1));
  if (!hours || !minutes || !seconds) {
    return std::nullopt;
  }
  const double total = *hours * 3600 + *minutes * 60 + *seconds;
  if (!std::isfinite(total)) {
    return std::nullopt; // hours beyond any clock
  }
  return negative ? -total : total;
}

// The key of a line of ffmpeg's progress blocks ("out_time_us=1000"); nothing for any other line.
std::optional<std::string_view> progressKey(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == 0 || equals == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view key = line.substr(0, equals);
  const bool plain = std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
  return plain ? std::optional(key) : std::nullopt;
}

EncodeJob ffmpegJob(const ConversionOptions& options, const std::string& folder,
                    const EncoderCall& call, bool replaceOutputs) {
  EncodeJob job;
  job.script = call.Input;
  job.request.file = ffmpegProgram(options);
  job.request.arguments = kProgressArguments;
  std::vector<std::string> arguments = ffmpegCallArguments(options, folder, call);
  // ffmpeg asks before it writes over a file, and without a terminal to ask on it gives up: the
  // queue says what was decided before the start. Parameters that decide it already keep their
  // choice (ffmpeg refuses both flags at once).
  if (std::find_if(arguments.begin(), arguments.end(), [](const std::string& argument) {
        return argument == "-y" || argument == "-n";
      }) == arguments.end()) {
    job.request.arguments.push_back(replaceOutputs ? "-y" : "-n");
  }
  for (std::string& argument : arguments) {
    job.request.arguments.push_back(std::move(argument));
  }
  job.request.workingFolder = folder;
  job.request.logFile = encoderRow(job.kind).logPath(call.Input);
  job.output = call.Output;
  job.reportsProgress = encoderRow(job.kind).reportsProgress;
  return job;
}

EncodeJob virtualDubJob(const ConversionOptions& options, const RunBuffers& run,
                        std::size_t index) {
  const EncoderCall& call = run.JobCalls[index];
  EncodeJob job;
  job.kind = EncoderKind::VirtualDub;
  job.script = call.Input;
  job.jobScript = virtualDubScriptPath(call.Input);
  job.jobCall = index;
  const std::string program = call.List == 2 ? options.Edit_VD2 : virtualDubPath(options);
  job.request = {program,
                 {"/s", winpath::Name(job.jobScript), "/x"},
                 Folder(call.Input),
                 encoderRow(job.kind).logPath(call.Input)};
  job.output = call.Output;
  job.reportsProgress = encoderRow(job.kind).reportsProgress;
  return job;
}

// Builds the jobs in an order that every read follows its write, and makes each job wait for
// the last earlier job that writes what it reads, and for the last writer and the readers since
// of what it writes. Files are named by their keys as Windows resolves them, so that two
// spellings of one file are one file here too.
class JobOrder {
public:
  void add(EncodeJob job, const std::vector<std::string>& reads,
           const std::vector<std::string>& writes) {
    const std::size_t index = m_jobs.size();
    for (const std::string& read : reads) {
      if (const auto writer = m_lastWriter.find(read); writer != m_lastWriter.end()) {
        job.dependsOn.push_back(writer->second);
      }
    }
    for (const std::string& written : writes) {
      if (const auto writer = m_lastWriter.find(written); writer != m_lastWriter.end()) {
        job.dependsOn.push_back(writer->second);
      }
      auto& readers = m_readers[written];
      job.dependsOn.insert(job.dependsOn.end(), readers.begin(), readers.end());
      readers.clear();
    }
    for (const std::string& written : writes) {
      m_lastWriter[written] = index;
    }
    for (const std::string& read : reads) {
      m_readers[read].push_back(index);
    }
    std::sort(job.dependsOn.begin(), job.dependsOn.end());
    job.dependsOn.erase(std::unique(job.dependsOn.begin(), job.dependsOn.end()),
                        job.dependsOn.end());
    m_jobs.push_back(std::move(job));
  }

  std::vector<EncodeJob> take() { return std::move(m_jobs); }

private:
  std::vector<EncodeJob> m_jobs;
  std::unordered_map<std::string, std::size_t> m_lastWriter;
  std::unordered_map<std::string, std::vector<std::size_t>> m_readers;
};

// " The end of its log \"<logFile>\":" and its last lines, or why there are none.
std::string endOfLog(const std::string& logFile, const JobProcess& process) {
  const std::string lines = lastLogLines(process.logTail(4096), 5);
  if (lines.empty()) {
    return " The log \"" + logFile + "\" is empty: the program printed nothing.";
  }
  return " The end of its log \"" + logFile + "\":" + lines;
}

} // namespace

std::string encodeLogPath(const std::string& script) {
  return script + ".log";
}

std::string virtualDubScriptPath(const std::string& script) {
  return script + ".vdub.vcf";
}

std::string virtualDubJobLogPath(const std::string& script) {
  return script + ".vdub.log";
}

const EncoderRow& encoderRow(EncoderKind kind) {
  static const EncoderRow kEncoders[] = {
      {EncoderKind::Ffmpeg, "ffmpeg", encodeLogPath, true, false},
      {EncoderKind::VirtualDub, "VirtualDub", virtualDubJobLogPath, false, true},
  };
  return kEncoders[static_cast<std::size_t>(kind)];
}

const char* encoderName(const EncodeJob& job) {
  return encoderRow(job.kind).name;
}

std::string encoderMark(const EncodeJob& job) {
  return job.kind == EncoderKind::Ffmpeg ? "" : std::string(" (") + encoderName(job) + ")";
}

std::vector<std::string> encodeOutputs(const std::vector<EncodeJob>& jobs) {
  std::vector<std::string> outputs;
  for (const EncodeJob& job : jobs) {
    if (!job.output.empty()) {
      outputs.push_back(job.output);
    }
  }
  return outputs;
}

std::vector<std::string> encodeQueueFiles(const std::vector<EncodeJob>& jobs) {
  std::vector<std::string> files;
  for (const EncodeJob& job : jobs) {
    files.push_back(job.request.logFile);
    if (encoderRow(job.kind).ownScript) {
      files.push_back(job.jobScript);
    }
  }
  return files;
}

std::vector<EncodeJob> planEncodeJobs(const ConversionOptions& options, const ClipPair& last,
                                      const RunBuffers& run, bool replaceOutputs) {
  if (run.PairCount <= 0) {
    return {};
  }
  const auto key = [](const std::string& path) { return filenames::WindowsKey(path); };
  // What each pair's scripts read from VirtualDub's deinterlace jobs, and what all of them write.
  std::unordered_map<int, std::vector<std::string>> deinterlaced;
  std::vector<std::string> allDeinterlaced;
  const auto deinterlaces = [](const EncoderCall& call) {
    return call.Settings == JobSettings::Deinterlace;
  };
  // run.JobCalls holds calls only when the run writes job lists.
  for (const EncoderCall& call : run.JobCalls) {
    if (deinterlaces(call)) {
      deinterlaced[call.Pair].push_back(key(call.Output));
      allDeinterlaced.push_back(key(call.Output));
    }
  }
  const bool matched = run.BatWanted && options.RadioGroup_Colour_Match != kMatchNone;
  const std::string histograms = "\x01histograms"; // no path starts so
  // What an encode of `call` reads and writes.
  const auto reads = [&](const EncoderCall& call) {
    std::vector<std::string> files;
    if (const auto found = deinterlaced.find(call.Pair); found != deinterlaced.end()) {
      files = found->second;
    }
    if (matched) {
      files.push_back(histograms);
    }
    if (call.DeshakerPass == 2) {
      files.push_back(key(call.DeshakerLog));
    }
    return files;
  };
  const auto writes = [&](const EncoderCall& call) {
    std::vector<std::string> files;
    if (!call.Output.empty()) {
      files.push_back(key(call.Output));
    }
    if (call.DeshakerPass == 1) {
      files.push_back(key(call.DeshakerLog));
    }
    return files;
  };

  JobOrder order;
  const auto addListJobs = [&](bool deinterlacing) {
    for (std::size_t i = 0; i < run.JobCalls.size(); ++i) {
      const EncoderCall& call = run.JobCalls[i];
      if (deinterlaces(call) != deinterlacing) {
        continue;
      }
      order.add(virtualDubJob(options, run, i),
                deinterlacing ? std::vector<std::string>{} : reads(call), writes(call));
    }
  };
  addListJobs(true);
  if (run.BatWanted) {
    const std::string folder = Folder(batchFilePath(last));
    if (matched) {
      order.add(
          ffmpegJob(options, folder, {histogramScriptPath(last), "", false, 0}, replaceOutputs),
          allDeinterlaced, {histograms});
    }
    for (const EncoderCall& call : run.FfmpegCalls) {
      order.add(ffmpegJob(options, folder, call, replaceOutputs), reads(call), writes(call));
    }
  }
  addListJobs(false);
  return order.take();
}

int encodeSlots(const ConversionOptions& options) {
  // A count beyond the range only a window's box can hold; it is read as the most.
  return options.QueueJobs > 0
             ? std::min(options.QueueJobs, kMaxQueueJobs)
             : static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
}

void allowReplacing(std::vector<EncodeJob>& jobs,
                    const std::map<std::string, std::string>& replaced) {
  for (EncodeJob& job : jobs) {
    const auto found = replaced.find(job.output);
    if (found == replaced.end()) {
      continue;
    }
    job.replaces = found->second;
    // The queue's choice follows "-progress pipe:1"; the call's own arguments begin with "-i".
    auto& arguments = job.request.arguments;
    if (job.kind == EncoderKind::Ffmpeg && arguments.size() > kProgressArguments.size() &&
        arguments[kProgressArguments.size()] == "-n") {
      arguments[kProgressArguments.size()] = "-y";
    }
  }
}

LineBuffer encodeScript(const EncodeJob& job, const RunBuffers& run) {
  LineBuffer lines;
  lines.add("// One job of a VirtualDub job list, run on its own by Quillmere's encode queue");
  addJobScript(run.JobCalls[job.jobCall], run, lines);
  return jobListLines(lines, run, job.jobScript);
}

std::string FfmpegProgress::feed(const std::string& text) {
  m_cutter.cut(text, m_partial);
  std::string others;
  std::size_t start = 0;
  for (std::size_t end; (end = m_partial.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string_view line(m_partial.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    const auto progressLine = progressKey(line);
    if (!progressLine) {
      others.append(m_partial, start, end + 1 - start);
      continue;
    }
    const std::string_view key = *progressLine;
    const std::string_view value = line.substr(key.size() + 1);
    if (key == "out_time_us" || key == "out_time_ms") {
      // Both are microseconds: ffmpeg named the older key wrongly and kept it.
      if (const auto micro = number(value)) {
        m_pendingTime = std::max(*micro / 1e6, 0.0);
      }
    } else if (key == "out_time") {
      if (const auto seconds = clockTime(value)) {
        m_pendingTime = std::max(*seconds, 0.0);
      }
    } else if (key == "speed") {
      std::string_view factor = value;
      if (!factor.empty() && factor.back() == 'x') {
        factor.remove_suffix(1);
      }
      m_pendingSpeed = number(factor);
    } else if (key == "progress") {
      if (m_pendingTime >= 0) {
        m_encoded = m_pendingTime;
      }
      if (m_pendingSpeed) {
        m_speed = m_pendingSpeed;
      }
      m_ended = m_ended || value == "end";
      m_pendingTime = -1;
      m_pendingSpeed.reset();
    }
  }
  m_partial.erase(0, start);
  return others;
}

std::string FfmpegProgress::rest() {
  std::string line;
  line.swap(m_partial);
  return progressKey(line) ? std::string() : line;
}

bool FfmpegProgress::readDuration(const std::string& log) {
  const std::string key = "Duration: ";
  for (std::size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
    const std::size_t begin = at + key.size();
    const std::size_t end = log.find_first_of(", \r\n", begin);
    const auto seconds = clockTime(
        std::string_view(log).substr(begin, end == std::string::npos ? end : end - begin));
    if (seconds && *seconds > 0) {
      m_duration = *seconds;
      return true;
    }
  }
  return false;
}

std::optional<double> FfmpegProgress::fraction() const {
  if (m_ended) {
    return 1.0;
  }
  if (!m_duration) {
    return std::nullopt;
  }
  return std::clamp(m_encoded / *m_duration, 0.0, 1.0);
}

std::optional<double> FfmpegProgress::secondsLeft(double elapsedSeconds) const {
  if (m_ended) {
    return 0.0;
  }
  if (!m_duration) {
    return std::nullopt;
  }
  const double remaining = std::max(*m_duration - m_encoded, 0.0);
  std::optional<double> left;
  if (m_speed && *m_speed > 0) {
    left = remaining / *m_speed;
  } else if (m_encoded > 0 && elapsedSeconds > 0) {
    left = remaining * elapsedSeconds / m_encoded;
  }
  // A speed near 0 gives an estimate that says nothing (or no number at all).
  if (left && !(*left <= kLongestClockSeconds)) {
    return std::nullopt;
  }
  return left;
}

std::string clockText(double seconds) {
  // Also a NaN becomes 0: the comparisons keep the cast below in range.
  const double shown = seconds > 0 ? std::min(seconds, kLongestClockSeconds) : 0.0;
  const long total = static_cast<long>(shown + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  return text;
}

const char* stateName(JobState state) {
  switch (state) {
  case JobState::Waiting:
    return "waiting";
  case JobState::Running:
    return "running";
  case JobState::Cancelling:
    return "cancelling";
  case JobState::Done:
    return "done";
  case JobState::Failed:
    return "failed";
  case JobState::Cancelled:
    return "cancelled";
  case JobState::NotRun:
    return "not run";
  }
  return "";
}

bool endedBadly(JobState state) {
  return state == JobState::Failed || state == JobState::Cancelled || state == JobState::NotRun;
}

EncodeQueue::EncodeQueue(std::vector<EncodeJob> jobs, JobStarter& starter, int slots,
                         std::shared_ptr<FileLocks> locks)
    : m_jobs(std::move(jobs)), m_status(m_jobs.size()), m_processes(m_jobs.size()),
      m_outputsBefore(m_jobs.size()), m_cancelDeadlines(m_jobs.size()), m_starter(starter),
      m_slots(std::max(slots, 1)), m_locks(std::move(locks)) {}

EncodeQueue::~EncodeQueue() {
  cancelAll();
  // The queue goes (the program ends): its cancelled jobs end now, so that their half-written
  // outputs can be removed.
  for (std::size_t i = 0; i < m_jobs.size(); ++i) {
    while (m_status[i].state == JobState::Cancelling) {
      endCancelled(i);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

std::size_t EncodeQueue::running() const {
  return static_cast<std::size_t>(
      std::count_if(m_status.begin(), m_status.end(),
                    [](const auto& s) { return s.state == JobState::Running; }));
}

void EncodeQueue::endCancelled(std::size_t index) {
  if (m_status[index].state != JobState::Cancelling) {
    return;
  }
  if (m_processes[index]->poll()) {
    end(index, JobState::Cancelled, "was cancelled.");
  } else if (std::chrono::steady_clock::now() >= m_cancelDeadlines[index]) {
    m_processes[index]->kill();
    end(index, JobState::Cancelled, "was cancelled.");
  }
}

void EncodeQueue::end(std::size_t index, JobState state, std::string message) {
  JobStatus& status = m_status[index];
  const EncodeJob& job = m_jobs[index];
  status.state = state;
  status.message = std::move(message);
  if (status.started) {
    status.elapsedSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - *status.started).count();
  }
  if (m_processes[index]) {
    if (state != JobState::Done && !job.output.empty()) {
      // What a failed or cancelled encode wrote is a fragment, never a result; a file that was
      // there before and that the job did not touch is the user's, and stays.
      const auto now = m_starter.stamp(job.output);
      const auto& before = m_outputsBefore[index];
      if (now && now->regular && (!before || *now != *before)) {
        m_starter.removeFile(job.output);
      } else if (before) {
        const std::string kept = "\"" + job.output + "\" was there before it started and is kept.";
        const std::size_t first = status.message.find(". ");
        if (first == std::string::npos) {
          status.message += " " + kept;
        } else {
          status.message.insert(first + 2, kept + " ");
        }
      }
    }
    // The log ends with how the job ended (the end of the log itself is in the message).
    const std::size_t sentence = status.message.find(". ");
    const std::string ended =
        sentence == std::string::npos ? status.message : status.message.substr(0, sentence + 1);
    m_starter.noteInLog(job.request.logFile,
                        "\r\nquillmere: \"" + job.script + "\" " + ended + "\r\n");
    m_processes[index].reset();
  }
  if (state != JobState::Done) {
    markDependants(index);
  }
}

void EncodeQueue::markDependants(std::size_t index) {
  for (std::size_t j = index + 1; j < m_jobs.size(); ++j) {
    if (m_status[j].state != JobState::Waiting) {
      continue;
    }
    const auto& deps = m_jobs[j].dependsOn;
    const bool blocked = std::any_of(deps.begin(), deps.end(), [&](std::size_t d) {
      return endedBadly(m_status[d].state) || m_status[d].state == JobState::Cancelling;
    });
    if (blocked) {
      m_status[j].state = JobState::NotRun;
      m_status[j].message = "not run: \"" + m_jobs[index].script + "\" did not end well.";
    }
  }
}

std::optional<std::string> EncodeQueue::outputInTheWay(std::size_t index) const {
  const EncodeJob& job = m_jobs[index];
  if (job.output.empty()) {
    return std::nullopt;
  }
  const auto there = m_starter.openedAs(job.output);
  if (!there || (!job.replaces.empty() && there->path == job.replaces && !there->link)) {
    return std::nullopt;
  }
  const std::string what = there->link
                               ? "is a link there now, and the encoder would write into the file "
                                 "it leads to"
                               : "is there now, and the encoder would write over it";
  return "was not started: \"" + there->path + "\" " + what +
         " (only the files named before the run's first file may be replaced). It is kept. Move "
         "or rename it, and run this encode again.";
}

bool EncodeQueue::step() {
  const auto now = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < m_jobs.size(); ++i) {
    endCancelled(i);
    JobStatus& status = m_status[i];
    if (status.state != JobState::Running) {
      continue;
    }
    JobProcess& process = *m_processes[i];
    status.elapsedSeconds = std::chrono::duration<double>(now - *status.started).count();
    const std::optional<int> exit = process.poll();
    // After the end too: the last block may have come with it.
    const std::string output = process.readOutput();
    if (m_jobs[i].reportsProgress) {
      // What is no progress (Wine's own messages, say) belongs in the log.
      std::string others = status.progress.feed(output);
      if (exit) {
        others += status.progress.rest();
      }
      if (!others.empty()) {
        m_starter.noteInLog(m_jobs[i].request.logFile, others);
      }
      if (!status.progress.durationSeconds()) {
        status.progress.readDuration(process.logHead(64 * 1024));
      }
    }
    if (!exit) {
      continue;
    }
    const EncodeJob& job = m_jobs[i];
    const auto written = job.output.empty() ? std::nullopt : m_starter.stamp(job.output);
    // A file that is as it was before the start is no result of this job.
    const bool unchanged = written && written == m_outputsBefore[i];
    if (*exit == 0 && (job.output.empty() || (written && written->regular && !unchanged))) {
      end(i, JobState::Done, "ended with exit status 0.");
    } else if (*exit == 0 && unchanged && written->regular) {
      end(i, JobState::Failed,
          "ended with exit status 0, but it did not write its output \"" + job.output + "\"." +
              endOfLog(job.request.logFile, process));
    } else if (*exit == 0) {
      // A name that Windows reads as a device, or an encoder that wrote elsewhere: no result.
      end(i, JobState::Failed,
          "ended with exit status 0, but its output \"" + job.output + "\" is not there." +
              endOfLog(job.request.logFile, process));
    } else {
      end(i, JobState::Failed,
          "ended with exit status " + std::to_string(*exit) + "." +
              endOfLog(job.request.logFile, process));
    }
  }
  // A cancelling job's processes still hold its slot.
  std::size_t busy =
      running() +
      static_cast<std::size_t>(std::count_if(m_status.begin(), m_status.end(), [](const auto& s) {
        return s.state == JobState::Cancelling;
      }));
  bool active = busy > 0;
  for (std::size_t i = 0; i < m_jobs.size(); ++i) {
    if (m_status[i].state != JobState::Waiting) {
      continue;
    }
    active = true;
    if (busy >= static_cast<std::size_t>(m_slots)) {
      continue;
    }
    const auto& deps = m_jobs[i].dependsOn;
    if (!std::all_of(deps.begin(), deps.end(),
                     [&](std::size_t d) { return m_status[d].state == JobState::Done; })) {
      continue;
    }
    // Something may have come at the output since the run looked: the user's file, or one in
    // another letter case that Wine would open in its place.
    if (auto refused = outputInTheWay(i)) {
      end(i, JobState::Failed, std::move(*refused));
      continue;
    }
    try {
      m_outputsBefore[i] =
          m_jobs[i].output.empty() ? std::nullopt : m_starter.stamp(m_jobs[i].output);
      m_processes[i] = m_starter.startWriting(m_jobs[i].request, m_jobs[i].reportsProgress,
                                              m_jobs[i].output, m_outputsBefore[i]);
    } catch (const UserError& error) {
      end(i, JobState::Failed, error.what());
      continue;
    }
    m_status[i].state = JobState::Running;
    m_status[i].started = std::chrono::steady_clock::now();
    ++busy;
  }
  if (!active) {
    m_locks.reset();
  }
  return active;
}

void EncodeQueue::cancel(std::size_t index) {
  if (index >= m_jobs.size()) {
    return;
  }
  JobStatus& status = m_status[index];
  if (status.state == JobState::Running) {
    m_processes[index]->terminate();
    status.state = JobState::Cancelling;
    m_cancelDeadlines[index] = std::chrono::steady_clock::now() +
                               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double>(kCancelSeconds));
    // What waits for it will not run.
    markDependants(index);
    endCancelled(index); // a program that ended at once
  } else if (status.state == JobState::Waiting) {
    end(index, JobState::Cancelled, "was cancelled before it started.");
  }
}

void EncodeQueue::cancelAll() {
  // Waiting jobs first, so that no cancel starts anything.
  for (std::size_t i = 0; i < m_jobs.size(); ++i) {
    if (m_status[i].state == JobState::Waiting) {
      cancel(i);
    }
  }
  for (std::size_t i = 0; i < m_jobs.size(); ++i) {
    cancel(i);
  }
}

double EncodeQueue::overall() const {
  if (m_jobs.empty()) {
    return 1.0;
  }
  double sum = 0;
  for (const JobStatus& status : m_status) {
    if (status.state == JobState::Running) {
      sum += status.progress.fraction().value_or(0.0);
    } else if (status.state == JobState::Done) {
      sum += 1.0;
    }
  }
  return sum / static_cast<double>(m_jobs.size());
}

std::string EncodeQueue::counts() const {
  const auto count = [&](JobState state) {
    return std::count_if(m_status.begin(), m_status.end(),
                         [state](const JobStatus& s) { return s.state == state; });
  };
  std::string text =
      std::to_string(count(JobState::Done)) + " of " + std::to_string(m_jobs.size()) + " done";
  for (const JobState state : {JobState::Running, JobState::Cancelling, JobState::Failed,
                               JobState::Cancelled, JobState::NotRun}) {
    if (const auto n = count(state); n > 0) {
      text += ", " + std::to_string(n) + " " + stateName(state);
    }
  }
  return text;
}

bool EncodeQueue::succeeded() const {
  return std::all_of(m_status.begin(), m_status.end(),
                     [](const JobStatus& s) { return s.state == JobState::Done; });
}

} // namespace qm
