/*
 * Turns a ProcessStart into a Process. startProcess starts it at once when every earlier process
 * has ended; otherwise a DelayedProcess thread first waits for them, then runs the check and the
 * system start. A failed start removes the start's removeAtEnd files. A put-off start that fails
 * keeps its message as failure() with status 127 instead of throwing. DelayedProcess guards its
 * started process, status, failure and cancel flag with one mutex, and answers from the status
 * alone until the start has happened.
 */
#include "platform/process.h"

#include "platform/error.h"
#include "platform/systemprocess.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace qm {
namespace {

// The exit status of a start put off that never happened.
constexpr int kNotStarted = 127;

// Errors are ignored through the error_code, so this cleanup never throws over the exception that
// led to it.
void removeAll(const std::vector<std::filesystem::path>& paths) {
  std::error_code ec;
  for (const auto& path : paths) {
    std::filesystem::remove(path, ec);
  }
}

// Starts `start` now, after its check; a start that fails leaves none of its files behind.
std::shared_ptr<Process> startNow(const ProcessStart& start) {
  try {
    if (start.check) {
      start.check();
    }
    return startSystemProcess(start);
  } catch (...) {
    removeAll(start.removeAtEnd);
    throw;
  }
}

// A start that waits in a thread of its own for the processes it comes after, then starts.
class DelayedProcess : public Process {
public:
  explicit DelayedProcess(ProcessStart start) {
    // The thread captures `this`; the destructor joins it, so members outlive the thread.
    m_thread = std::thread([this, start = std::move(start)]() mutable {
      for (const auto& earlier : start.after) {
        earlier->wait();
      }
      start.after.clear();
      // terminate() may have set m_cancelled while the thread waited, so it is checked under the
      // lock. A cancelled start never runs and removes its files.
      std::unique_lock lock(m_mutex);
      if (m_cancelled) {
        m_status = kNotStarted;
        removeAll(start.removeAtEnd);
      } else {
        // The lock is released for the start itself, so poll(), failure() and terminate() do not
        // wait on a slow start.
        lock.unlock();
        std::shared_ptr<Process> started;
        std::optional<std::string> failure;
        try {
          started = startNow(start);
        } catch (const UserError& error) {
          // A UserError already names the start; any other exception is put in the same form
          // cannotStart uses.
          failure = error.what();
        } catch (const std::exception& error) {
          failure = "Cannot start \"" + start.name + "\". " + error.what();
        }
        lock.lock();
        m_started = std::move(started);
        m_failure = std::move(failure);
        if (!m_started) {
          m_status = kNotStarted;
        }
      }
      // Cleared last, after the result is stored, so a false pending() comes with a settled
      // status.
      m_pending = false;
    });
  }
  ~DelayedProcess() override {
    // The start must still happen (or fail): it is this program's part of the run.
    waitForStart();
  }
  DelayedProcess(const DelayedProcess&) = delete;
  DelayedProcess& operator=(const DelayedProcess&) = delete;

  std::optional<int> poll() override {
    const auto started = startedOrStatus();
    return started.first ? started.first->poll() : started.second;
  }
  void waitForStart() override {
    // Two threads joining one std::thread at once is not allowed; this mutex lets them take turns.
    const std::lock_guard join(m_joinMutex);
    if (m_thread.joinable()) {
      m_thread.join();
    }
  }
  int wait() override {
    waitForStart();
    const auto started = startedOrStatus();
    // After waitForStart() the thread has stored either a started process or status 127.
    return started.first ? started.first->wait() : started.second.value_or(kNotStarted);
  }
  std::string readOutput() override {
    const auto started = startedOrStatus();
    return started.first ? started.first->readOutput() : std::string();
  }
  void terminate() override {
    std::unique_lock lock(m_mutex);
    m_cancelled = true;
    if (m_started) {
      const auto started = m_started;
      lock.unlock();
      started->terminate();
    }
  }
  void kill() override {
    terminate();
    if (const auto started = startedOrStatus().first) {
      started->kill();
    }
  }
  bool pending() const override { return m_pending; }
  std::optional<std::string> failure() const override {
    const std::lock_guard lock(m_mutex);
    return m_failure;
  }

private:
  // Both values are read under one lock, so they come from the same moment.
  std::pair<std::shared_ptr<Process>, std::optional<int>> startedOrStatus() const {
    const std::lock_guard lock(m_mutex);
    return {m_started, m_status};
  }

  mutable std::mutex m_mutex;
  std::mutex m_joinMutex;
  std::thread m_thread;
  std::atomic<bool> m_pending = true;
  bool m_cancelled = false;
  std::shared_ptr<Process> m_started;
  std::optional<int> m_status;
  std::optional<std::string> m_failure;
};

} // namespace

void cannotStart(const std::string& file, const std::string& why) {
  throw UserError("Cannot start \"" + file + "\". " + why);
}

bool StartedProcess::pending() const {
  return false;
}

void StartedProcess::waitForStart() {}

std::optional<std::string> StartedProcess::failure() const {
  return std::nullopt;
}

// A negative stored status stands for a program that has not ended.
std::optional<int> StartedProcess::status() const {
  const int status = m_status;
  return status >= 0 ? std::optional(status) : std::nullopt;
}

void StartedProcess::setStatus(int status) {
  m_status = status;
}

bool StartedProcess::ended() const {
  return m_status >= 0;
}

void cannotOpenStream(const ProcessStart& start, const StreamTarget& target,
                      const std::string& why) {
  cannotStart(start.name, "Its log file \"" + target.shownAs + "\" cannot be created: " + why);
}

std::shared_ptr<Process> startProcess(const ProcessStart& start) {
  // One earlier process still running is enough. With one ended and one running, poll() returns
  // nothing for the second, so the start is put off.
  bool waits = false;
  for (const auto& earlier : start.after) {
    waits = waits || !earlier->poll();
  }
  if (!waits) {
    return startNow(start);
  }
  try {
    // Making the thread can throw std::system_error; the start then fails like any other and
    // leaves no files behind.
    return std::make_shared<DelayedProcess>(start);
  } catch (const std::system_error& error) {
    removeAll(start.removeAtEnd);
    cannotStart(start.name, std::string("No thread can wait for the programs started before "
                                        "it: ") +
                                error.what());
  }
}

} // namespace qm
