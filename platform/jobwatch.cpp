#include "platform/jobwatch.h"

#ifndef _WIN32

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace qm {
namespace {

// Plain system calls only: the watcher runs in a forked copy of a program that may run threads,
// without exec.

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

// Sends `signal` to every process that this watcher's job left: the members of its process group
// and the children it adopted (as a subreaper, it gets every orphan of its job, those in a session
// of their own included), Wine's shared processes excepted. Returns how many it signalled.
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
      for (char* c = const_cast<char*>(name); *c != 0 && length < 40; ++c) {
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

} // namespace

[[noreturn]] void watchJob(pid_t parent, const char* program, char* const* argv, char* const* envp,
                           const char* folder, int input, int output, int error) {
  ::setpgid(0, 0);
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  sigset_t watched;
  sigemptyset(&watched);
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGCHLD}) {
    sigaddset(&watched, signal);
  }
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &watched, &before);
  if (::getppid() != parent) {
    ::_exit(128 + SIGTERM); // the program ended before the watcher could learn of it
  }
  const pid_t job = ::fork();
  if (job == 0) {
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    // The default reaction to Ctrl+C and a closed reader, whatever this program chose.
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::dup2(input, 0);
    ::dup2(output, 1);
    ::dup2(error, 2);
    if (::chdir(folder) != 0) {
      ::_exit(126);
    }
    ::execve(program, argv, envp);
    ::_exit(127);
  }
  // The watcher keeps nothing of the program open: a reader of the job's output sees its end when
  // the job ends, and no lock of the program outlives it here.
  ::close_range(0, ~0U, 0);
  if (job == -1) {
    ::_exit(127);
  }
  int jobStatus = 0;
  bool jobEnded = false;
  long deadline = -1; // set once the job is asked to end
  while (!jobEnded) {
    const long now = nowMilliseconds();
    if (deadline >= 0 && now >= deadline) {
      signalJobProcesses(SIGKILL);
    }
    const long wait = deadline < 0 ? 500 : std::max(deadline - now, 20L);
    timespec timeout{wait / 1000, (wait % 1000) * 1000000};
    const int signal = ::sigtimedwait(&watched, nullptr, &timeout);
    if ((signal == SIGTERM || signal == SIGHUP || signal == SIGINT || ::getppid() != parent) &&
        deadline < 0) {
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
  // What the job started and left running ends with it.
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
  ::_exit(WIFEXITED(jobStatus) ? WEXITSTATUS(jobStatus) : 128 + WTERMSIG(jobStatus));
}

} // namespace qm

#endif
