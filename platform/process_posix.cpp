// Processes on POSIX systems: every program starts under a watcher, a forked copy of this
// program that runs it, waits for it and ends what it leaves behind.

#include "platform/linecutter.h"
#include "platform/process.h"
#include "platform/systemprocess.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace qm {
namespace {

// What the pipe of a program's standard output holds: what it prints between two reads. A larger
// one than the default 64 kB keeps even a program that prints much from waiting.
constexpr int kOutputPipeBytes = 1 << 20;

int exitStatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) {
    return WEXITSTATUS(waitStatus);
  }
  return WIFSIGNALED(waitStatus) ? 128 + WTERMSIG(waitStatus) : 1;
}

// Pointers to the texts of `texts`, followed by a null pointer, as execve takes its lists.
std::vector<char*> execList(std::vector<std::string>& texts) {
  std::vector<char*> list;
  list.reserve(texts.size() + 1);
  for (std::string& text : texts) {
    list.push_back(text.data());
  }
  list.push_back(nullptr);
  return list;
}

// `fd`, moved above 0, 1 and 2 when it is one of them (when this program runs with one of its
// standard streams closed), so that making the standard streams of a child cannot overwrite it.
int aboveStandardStreams(int fd) {
  if (fd == -1 || fd > 2) {
    return fd;
  }
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return moved;
}

// The file descriptors made for a start, closed here when it fails or once the child has them.
struct Descriptors {
  std::vector<int> owned;
  ~Descriptors() {
    for (int fd : owned) {
      ::close(fd);
    }
  }
  int keep(int fd) {
    fd = aboveStandardStreams(fd);
    if (fd != -1) {
      owned.push_back(fd);
    }
    return fd;
  }
};

// Opens what `target` names for stream `stream` (0, 1 or 2) of the program; -1 for Inherit.
int openTarget(const ProcessStart& start, const StreamTarget& target, int stream, Descriptors& fds,
               int& pipeRead) {
  switch (target.kind) {
  case StreamTarget::Kind::Inherit:
    return stream;
  case StreamTarget::Kind::Nothing:
    return fds.keep(::open("/dev/null", (stream == 0 ? O_RDONLY : O_WRONLY) | O_CLOEXEC));
  case StreamTarget::Kind::Pipe: {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      cannotStart(start.name, std::strerror(errno));
    }
    pipeRead = ends[0];
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    // A failure keeps the default size.
    ::fcntl(ends[0], F_SETPIPE_SZ, kOutputPipeBytes);
    return fds.keep(ends[1]);
  }
  case StreamTarget::Kind::File:
  case StreamTarget::Kind::EmptyFile:
    break;
  }
  const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC |
                    (target.kind == StreamTarget::Kind::EmptyFile ? O_TRUNC : 0);
  const int fd = fds.keep(::open(target.file.c_str(), flags, 0666));
  if (fd == -1) {
    cannotOpenStream(start, target, std::strerror(errno));
  }
  return fd;
}

// What the watcher needs, all made before fork(): after it, in a copy of a program that may run
// threads, only plain system calls are safe.
struct WatchedStart {
  pid_t parent = 0;
  const char* program = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  const char* folder = nullptr; // null: the current folder
  int streams[3] = {-1, -1, -1};
  bool ownGroup = false;
  bool followParent = true;
  // Whether the system tells the watcher when its parent ends. It tells when the thread that
  // started the watcher ends, so only a start from the main thread, which ends with the parent,
  // asks for it; the watcher also looks at its parent twice a second.
  bool parentDeathSignal = true;
  int noteFd = -1;
  std::string_view note;
  std::vector<const char*> remove;
  // ProcessStart::locksFile, kept open by the watcher until the program has ended.
  int locksFd = -1;
  // ProcessStart::outputOnAbandon (null: none) and outputBefore.
  const char* output = nullptr;
  bool outputThere = false;
  FileStamp outputBefore;
};

// Whether `path` is not the regular file `before` describes (see fileStampOf). Plain system
// calls only.
bool writtenSince(const char* path, bool there, const FileStamp& before) {
  struct stat info {};
  if (::lstat(path, &info) != 0 || !S_ISREG(info.st_mode)) {
    return false; // nothing there, or nothing a job could have written as its output
  }
  return !there || !before.regular || static_cast<std::uint64_t>(info.st_ino) != before.id ||
         static_cast<std::uint64_t>(info.st_size) != before.size ||
         static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                 static_cast<std::int64_t>(info.st_mtim.tv_nsec) !=
             before.written;
}

// Wine's own processes of the prefix, which a job may have started (the first Wine process of a
// prefix starts them) and which other jobs share: they end with the Wine server.
bool isWineService(const char* name, std::size_t length) {
  static const char* const kServices[] = {"wineserver",     "wineserver64", "services.exe",
                                          "winedevice.exe", "plugplay.exe", "svchost.exe",
                                          "rpcss.exe",      "explorer.exe", "wineboot.exe"};
  for (const char* service : kServices) {
    if (std::strlen(service) == length && std::memcmp(service, name, length) == 0) {
      return true;
    }
  }
  return false;
}

long parseNumber(const char*& at, const char* end) {
  while (at < end && *at == ' ') {
    ++at;
  }
  long value = 0;
  while (at < end && *at >= '0' && *at <= '9') {
    value = value * 10 + (*at++ - '0');
  }
  return value;
}

// Sends `signal` to every process that the supervised program left: its children, and with a
// group of its own the members of that group and the children the watcher adopted (as a
// subreaper, it gets every orphan of its program, those in a session of their own included),
// Wine's shared processes excepted. Returns how many it signalled. Plain system calls only.
int signalJobProcesses(int signal) {
  const pid_t self = ::getpid();
  int count = 0;
  const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc == -1) {
    return 0;
  }
  alignas(8) char entries[8192];
  long n = 0;
  while ((n = ::syscall(SYS_getdents64, proc, entries, sizeof entries)) > 0) {
    for (long at = 0; at < n;) {
      const auto* reclen = reinterpret_cast<const unsigned short*>(entries + at + 16);
      const char* name = entries + at + 19;
      at += *reclen;
      long pid = 0;
      for (const char* c = name; *c != 0; ++c) {
        pid = *c >= '0' && *c <= '9' ? pid * 10 + (*c - '0') : -1;
        if (pid < 0) {
          break;
        }
      }
      if (pid <= 0 || pid == self) {
        continue;
      }
      char path[64] = "/proc/";
      std::size_t length = 6;
      for (const char* c = name; *c != 0 && length < 40; ++c) {
        path[length++] = *c;
      }
      std::memcpy(path + length, "/stat", 6);
      const int stat = ::open(path, O_RDONLY | O_CLOEXEC);
      if (stat == -1) {
        continue;
      }
      char text[512];
      const ssize_t got = ::read(stat, text, sizeof text);
      ::close(stat);
      if (got <= 0) {
        continue;
      }
      const char* end = text + got;
      const char* open =
          static_cast<const char*>(std::memchr(text, '(', static_cast<std::size_t>(got)));
      const char* close = end;
      while (close > text && *(close - 1) != ')') {
        --close;
      }
      if (open == nullptr || close <= open + 1 || close + 3 > end) {
        continue;
      }
      const char* field = close + 3; // past ") S "
      const long parent = parseNumber(field, end);
      const long group = parseNumber(field, end);
      if ((parent == self || group == self) &&
          !isWineService(open + 1, static_cast<std::size_t>(close - 1 - (open + 1)))) {
        ::kill(static_cast<pid_t>(pid), signal);
        ++count;
      }
    }
  }
  ::close(proc);
  return count;
}

long nowMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// Writes all of `text` to `fd`.
void writeAll(int fd, const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, text, size);
    if (n <= 0) {
      return;
    }
    text += n;
    size -= static_cast<std::size_t>(n);
  }
}

void writeNote(int fd, std::string_view note, int status) {
  writeAll(fd, note.data(), note.size());
  char number[8] = {};
  std::size_t digits = 0;
  for (int rest = status & 255; digits == 0 || rest > 0; rest /= 10) {
    number[digits++] = static_cast<char>('0' + rest % 10);
  }
  std::reverse(number, number + digits);
  number[digits++] = '.';
  number[digits++] = '\r';
  number[digits++] = '\n';
  writeAll(fd, number, digits);
}

// Runs in the new child of `s.parent`, right after fork(): runs the program and waits for it.
// With a group of its own the watcher leads the program's process group and is the subreaper
// of everything the program starts, so that also what the program starts in a session of its own
// (as Wine starts a detached process) comes back to it. It ends with the program, ending first
// what the program left running (Wine's server and its shared service processes excepted); on
// SIGTERM, SIGHUP or SIGINT (a cancel), or when it follows its parent and that ends in any way
// (a kill included), it asks the program and what it started to end, and ends them after
// kTermMilliseconds. Its exit status is the program's. It keeps nothing of its parent open but
// the file of its note. Plain system calls only.
[[noreturn]] void watchProgram(const WatchedStart& s) {
  if (s.ownGroup) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  }
  if (s.followParent && s.parentDeathSignal) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  }
  sigset_t watched;
  sigemptyset(&watched);
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGCHLD}) {
    sigaddset(&watched, signal);
  }
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &watched, &before);
  if (s.followParent && ::getppid() != s.parent) {
    ::_exit(128 + SIGTERM); // the parent ended before the watcher could learn of it
  }
  const pid_t job = ::fork();
  if (job == 0) {
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    // The default reaction to Ctrl+C and a closed reader, whatever this program chose.
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (int stream = 0; stream < 3; ++stream) {
      if (s.streams[stream] != -1) {
        ::dup2(s.streams[stream], stream);
      }
    }
    // Nothing else of this program reaches the program, a descriptor that this program opened
    // without closing it on exec included.
    ::close_range(3, ~0U, 0);
    if (s.folder != nullptr && ::chdir(s.folder) != 0) {
      ::_exit(126);
    }
    ::execve(s.program, s.argv, s.envp);
    ::_exit(127);
  }
  // The watcher keeps nothing of the program open: a reader of its output sees the end when
  // the program ends, and no lock of this program outlives it here but those of the run it was
  // started for.
  int kept[2] = {s.noteFd, s.locksFd};
  if (kept[0] > kept[1]) {
    std::swap(kept[0], kept[1]);
  }
  unsigned from = 0;
  for (const int fd : kept) {
    if (fd < 0) {
      continue;
    }
    if (static_cast<unsigned>(fd) > from) {
      ::close_range(from, static_cast<unsigned>(fd) - 1, 0);
    }
    from = static_cast<unsigned>(fd) + 1;
  }
  ::close_range(from, ~0U, 0);
  if (job == -1) {
    ::_exit(127);
  }
  int jobStatus = 0;
  bool jobEnded = false;
  bool abandoned = false; // the parent ended first
  long deadline = -1;     // set once the program is asked to end
  while (!jobEnded) {
    const long now = nowMilliseconds();
    if (deadline >= 0 && now >= deadline) {
      signalJobProcesses(SIGKILL);
    }
    const long wait = deadline < 0 ? 500 : std::max(deadline - now, 20L);
    timespec timeout{wait / 1000, (wait % 1000) * 1000000};
    const int signal = ::sigtimedwait(&watched, nullptr, &timeout);
    abandoned = abandoned || (s.followParent && ::getppid() != s.parent);
    if ((signal == SIGTERM || signal == SIGHUP || signal == SIGINT || abandoned) && deadline < 0) {
      signalJobProcesses(SIGTERM);
      deadline = nowMilliseconds() + kTermMilliseconds;
    }
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(-1, &status, WNOHANG)) > 0) {
      if (ended == job) {
        jobEnded = true;
        jobStatus = status;
      }
    }
  }
  // What the program started and left running ends with it.
  for (int round = 0; round < 200; ++round) {
    const bool left = signalJobProcesses(SIGKILL) > 0;
    int status = 0;
    while (::waitpid(-1, &status, WNOHANG) > 0) {
    }
    if (!left) {
      break;
    }
    timespec pause{0, 5000000};
    ::nanosleep(&pause, nullptr);
  }
  const int code = exitStatusOf(jobStatus);
  // Whoever started it is gone and cannot tell a half-written output from a result: what the
  // program wrote goes, what was there before and was not touched stays.
  abandoned = abandoned || (s.followParent && ::getppid() != s.parent);
  if (abandoned && s.output != nullptr && writtenSince(s.output, s.outputThere, s.outputBefore)) {
    ::unlink(s.output);
  }
  for (const char* path : s.remove) {
    if (::unlink(path) != 0) {
      ::rmdir(path);
    }
  }
  if (s.noteFd != -1) {
    writeNote(s.noteFd, s.note, code);
  }
  ::_exit(code & 255);
}

class PosixProcess : public StartedProcess {
public:
  PosixProcess(pid_t pid, int output, bool ownGroup)
      : m_pid(pid), m_output(output), m_ownGroup(ownGroup) {}
  ~PosixProcess() override {
    if (m_output != -1) {
      ::close(m_output);
    }
  }
  PosixProcess(const PosixProcess&) = delete;
  PosixProcess& operator=(const PosixProcess&) = delete;

  std::optional<int> poll() override {
    // A thread that waits for the process reaps it; this call never waits for that one.
    std::unique_lock lock(m_reapMutex, std::try_to_lock);
    if (lock.owns_lock()) {
      reap(WNOHANG);
    }
    return status();
  }
  int wait() override {
    const std::lock_guard lock(m_reapMutex);
    reap(0);
    return *status();
  }
  std::string readOutput() override {
    const std::lock_guard lock(m_outputMutex);
    std::string text;
    char buffer[65536];
    for (std::size_t read = 0; m_output != -1 && read < kOutputReadLimit;) {
      const ssize_t n = ::read(m_output, buffer, sizeof buffer);
      if (n > 0) {
        m_cutter.cut(std::string_view(buffer, static_cast<std::size_t>(n)), text);
        read += static_cast<std::size_t>(n);
        continue;
      }
      if (n == -1 && errno == EINTR) {
        continue;
      }
      if (n == 0) {
        ::close(m_output);
        m_output = -1;
      }
      break;
    }
    return text;
  }
  void terminate() override {
    if (!status()) {
      ::kill(m_pid, SIGTERM); // to the watcher, which ends the program
    }
  }
  void kill() override {
    if (!status()) {
      // Without a group of its own, the program ends with its watcher.
      ::kill(m_ownGroup ? -m_pid : m_pid, SIGKILL);
    }
    wait();
  }

private:
  // With m_reapMutex held.
  void reap(int options) {
    if (ended()) {
      return;
    }
    int waitStatus = 0;
    pid_t result = 0;
    while ((result = ::waitpid(m_pid, &waitStatus, options)) == -1 && errno == EINTR) {
    }
    if (result == m_pid) {
      setStatus(exitStatusOf(waitStatus));
      if (m_ownGroup) {
        // What it started and left behind in its group ends with it.
        ::kill(-m_pid, SIGKILL);
      }
    } else if (result == -1) {
      setStatus(1);
    }
  }

  const pid_t m_pid;
  int m_output;
  const bool m_ownGroup;
  std::mutex m_reapMutex;
  std::mutex m_outputMutex;
  LineCutter m_cutter;
};

} // namespace

std::shared_ptr<Process> startSystemProcess(const ProcessStart& start) {
  Descriptors fds;
  int pipeRead = -1;
  WatchedStart s;
  try {
    s.streams[0] = openTarget(start, start.input, 0, fds, pipeRead);
    if (start.error == start.output) {
      s.streams[1] = openTarget(start, start.output, 1, fds, pipeRead);
      s.streams[2] = s.streams[1] == 1 ? 2 : s.streams[1];
    } else {
      s.streams[1] = openTarget(start, start.output, 1, fds, pipeRead);
      s.streams[2] = openTarget(start, start.error, 2, fds, pipeRead);
    }
  } catch (...) {
    if (pipeRead != -1) {
      ::close(pipeRead);
    }
    throw;
  }
  for (int stream = 0; stream < 3; ++stream) {
    if (s.streams[stream] == stream) {
      s.streams[stream] = -1; // inherited: left as it is
    }
  }
  std::vector<std::string> arguments{start.program.string()};
  arguments.insert(arguments.end(), start.arguments.begin(), start.arguments.end());
  const std::vector<char*> argv = execList(arguments);
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    environment.emplace_back(*entry);
  }
  for (const std::string& entry : start.environmentDefaults) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    if (std::none_of(environment.begin(), environment.end(),
                     [&](const std::string& set) { return set.starts_with(name); })) {
      environment.push_back(entry);
    }
  }
  const std::vector<char*> envp = execList(environment);
  const std::string program = start.program.string();
  const std::string folder = start.folder.string();
  std::vector<std::string> remove;
  for (const auto& path : start.removeAtEnd) {
    remove.push_back(path.string());
  }
  s.parent = ::getpid();
  s.program = program.c_str();
  s.argv = argv.data();
  s.envp = envp.data();
  s.folder = folder.empty() ? nullptr : folder.c_str();
  s.ownGroup = start.ownGroup;
  s.followParent = !start.outlivesThis;
  s.parentDeathSignal = ::gettid() == ::getpid();
  const bool toFile = start.output.kind == StreamTarget::Kind::File ||
                      start.output.kind == StreamTarget::Kind::EmptyFile;
  if (!start.endNote.empty() && toFile) {
    s.noteFd = s.streams[1];
    s.note = start.endNote;
  }
  for (const std::string& path : remove) {
    s.remove.push_back(path.c_str());
  }
  s.locksFd = start.locksFile;
  const std::string output = start.outputOnAbandon.string();
  if (!output.empty()) {
    s.output = output.c_str();
    s.outputThere = start.outputBefore.has_value();
    s.outputBefore = start.outputBefore.value_or(FileStamp{});
  }

  const pid_t pid = ::fork();
  if (pid == 0) {
    watchProgram(s);
  }
  if (pid == -1) {
    const std::string why = std::strerror(errno);
    if (pipeRead != -1) {
      ::close(pipeRead);
    }
    cannotStart(start.name, why);
  }
  if (start.ownGroup) {
    // Also here, so that a kill right after the start reaches the group.
    ::setpgid(pid, pid);
  }
  return std::make_shared<PosixProcess>(pid, pipeRead, start.ownGroup);
}

bool windowsProgramsNeedWine() {
  return true;
}

bool isRunnable(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::filesystem::path> findOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  const std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string folder = folders.substr(start, end - start);
    start = end + 1;
    const std::filesystem::path candidate = (folder.empty() ? "." : folder) + "/" + program;
    if (isRunnable(candidate)) {
      return candidate;
    }
  }
  return std::nullopt;
}

std::optional<FileStamp> fileStampOf(const std::filesystem::path& host) {
  struct stat info {};
  if (::lstat(host.c_str(), &info) != 0) {
    return std::nullopt;
  }
  FileStamp stamp;
  stamp.regular = S_ISREG(info.st_mode);
  stamp.id = static_cast<std::uint64_t>(info.st_ino);
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  stamp.written = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                  static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  return stamp;
}

std::vector<std::string> commandSearchFolders() {
  return {"C:\\windows\\system32", "C:\\windows", "C:\\windows\\system32\\wbem"};
}

} // namespace qm
