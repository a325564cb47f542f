#include "cli/queuerun.h"

#include "platform/commandline.h"

#include <chrono>
#include <csignal>
#include <cstddef>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace qm {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void onInterrupt(int) {
  g_interrupted = 1;
}

// Sets the handler of the signals that cancel the queue for its lifetime.
class InterruptGuard {
public:
  InterruptGuard() : m_signals(cancelSignals()) {
    g_interrupted = 0;
    for (int signal : m_signals) {
      m_previous.push_back(std::signal(signal, onInterrupt));
    }
  }
  ~InterruptGuard() {
    for (std::size_t i = 0; i < m_signals.size(); ++i) {
      std::signal(m_signals[i], m_previous[i] == SIG_ERR ? SIG_DFL : m_previous[i]);
    }
  }
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
  std::vector<int> m_signals;
  std::vector<void (*)(int)> m_previous;
};

std::string percent(double fraction) {
  return std::to_string(static_cast<int>(fraction * 100 + 0.5)) + "%";
}

std::string jobLine(const EncodeJob& job, const JobStatus& status) {
  std::string line = "\"" + job.script + "\"" + encoderMark(job) + " " + stateName(status.state);
  if (status.state == JobState::Running) {
    if (const auto fraction = status.progress.fraction()) {
      line += " " + percent(*fraction);
    }
    if (const auto left = status.progress.secondsLeft(status.elapsedSeconds)) {
      line += ", " + clockText(*left) + " left";
    }
  } else if (!status.message.empty() && status.state != JobState::Done) {
    line += ": " + status.message;
  }
  return line;
}

std::string summary(const EncodeQueue& queue) {
  std::string line = "Encoding " + percent(queue.overall()) + ": " + queue.counts();
  // The running job that will end last sets the time left.
  double longest = -1;
  for (const JobStatus& status : queue.status()) {
    if (status.state == JobState::Running) {
      if (const auto left = status.progress.secondsLeft(status.elapsedSeconds)) {
        longest = std::max(longest, *left);
      }
    }
  }
  if (longest >= 0) {
    line += ", " + clockText(longest) + " left for the running ones";
  }
  return line;
}

} // namespace

bool runEncodeQueue(std::vector<EncodeJob> jobs, std::shared_ptr<FileLocks> locks,
                    JobStarter& starter, int slots, bool terminal, std::ostream& err) {
  InterruptGuard guard;
  EncodeQueue queue(std::move(jobs), starter, slots, std::move(locks));
  std::vector<JobState> shown(queue.jobs().size(), JobState::Waiting);
  bool cancelled = false;
  std::size_t lastWidth = 0;
  const auto report = [&] {
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const JobStatus& status = queue.status()[i];
      // A cancelling job gets its line once it has ended.
      if (status.state == shown[i] || status.state == JobState::Cancelling) {
        continue;
      }
      shown[i] = status.state;
      // On a terminal only what went wrong gets a line of its own.
      if (!terminal || (status.state != JobState::Running && status.state != JobState::Done)) {
        if (terminal && lastWidth > 0) {
          err << "\r" << std::string(lastWidth, ' ') << "\r";
          lastWidth = 0;
        }
        err << jobLine(queue.jobs()[i], status) << "\n";
      }
    }
    if (terminal) {
      const std::string line = summary(queue);
      err << "\r" << line;
      if (line.size() < lastWidth) {
        err << std::string(lastWidth - line.size(), ' ');
      }
      lastWidth = line.size();
    }
    err << std::flush;
  };
  while (queue.step()) {
    if (g_interrupted != 0 && !cancelled) {
      cancelled = true;
      queue.cancelAll();
    }
    report();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  report();
  // On a terminal the summary is the progress line already shown.
  err << (terminal ? std::string() : summary(queue)) << "\n";
  return queue.succeeded();
}

} // namespace qm
