#include "platform/jobprocess.h"

#include "platform/error.h"
#include "platform/jobwatch.h"
#include "platform/linecutter.h"
#include "platform/nativetext.h"
#include "platform/shelllauncher.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <io.h>

#include <algorithm>
#include <system_error>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace qm {
namespace {

// What the pipe of a program's standard output holds where the system lets it be chosen.
constexpr std::size_t kOutputPipeBytes = 1u << 20;

std::string readPart(const std::filesystem::path& path, std::size_t maxBytes, bool tail) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return {};
  }
  in.seekg(0, std::ios::end);
  const auto size = static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0));
  const std::size_t count = std::min(size, maxBytes);
  in.seekg(static_cast<std::streamoff>(tail ? size - count : 0));
  std::string text(count, '\0');
  in.read(text.data(), static_cast<std::streamsize>(count));
  text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return text;
}

// A job process whose log is a file: the start and the end of the log are read from there.
class LoggedJobProcess : public JobProcess {
public:
  explicit LoggedJobProcess(std::filesystem::path log) : m_log(std::move(log)) {}
  std::string logHead(std::size_t maxBytes) const override {
    return readPart(m_log, maxBytes, false);
  }
  std::string logTail(std::size_t maxBytes) const override {
    return readPart(m_log, maxBytes, true);
  }

private:
  std::filesystem::path m_log;
};

#ifndef _WIN32

class PosixJobProcess : public LoggedJobProcess {
public:
  PosixJobProcess(pid_t pid, int output, std::filesystem::path log)
      : LoggedJobProcess(std::move(log)), m_pid(pid), m_output(output) {}
  ~PosixJobProcess() override {
    // Its watcher ends it and what it started, without this program waiting for it.
    terminate();
    if (m_output != -1) {
      ::close(m_output);
    }
  }
  PosixJobProcess(const PosixJobProcess&) = delete;
  PosixJobProcess& operator=(const PosixJobProcess&) = delete;

  std::string readOutput() override {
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

  std::optional<int> poll() override {
    if (!m_status) {
      int status = 0;
      pid_t result = 0;
      while ((result = ::waitpid(m_pid, &status, WNOHANG)) == -1 && errno == EINTR) {
      }
      if (result == m_pid) {
        m_status = exitStatusOf(status);
        // What it started and left behind in its group ends with it.
        ::kill(-m_pid, SIGKILL);
      } else if (result == -1) {
        m_status = 1;
      }
    }
    return m_status;
  }

  void terminate() override {
    if (!m_status) {
      ::kill(m_pid, SIGTERM); // to the watcher, which ends the job
    }
  }

  void kill() override {
    if (m_status) {
      return;
    }
    ::kill(-m_pid, SIGKILL);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) == -1 && errno == EINTR) {
    }
    m_status = exitStatusOf(status);
  }

private:
  pid_t m_pid;
  int m_output;
  LineCutter m_cutter;
  std::optional<int> m_status;
};

#endif

} // namespace

HostJobStarter::HostJobStarter(DriveMap driveMap, ProgramHost host)
    : m_driveMap(std::move(driveMap)), m_host(host) {}

void HostJobStarter::noteInLog(const std::string& logFile, const std::string& text) {
  const auto host = m_driveMap.toHost(logFile);
  if (!host) {
    return;
  }
  std::ofstream out(*host, std::ios::binary | std::ios::app);
  out << text;
}

std::optional<FileStamp> HostJobStarter::stamp(const std::string& winPath) const {
  const auto host = m_driveMap.toHost(winPath);
  if (!host) {
    return std::nullopt;
  }
  FileStamp stamp;
#ifdef _WIN32
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(*host, ec);
  if (ec || !std::filesystem::exists(status)) {
    return std::nullopt;
  }
  stamp.regular = std::filesystem::is_regular_file(status);
  if (stamp.regular) {
    stamp.size = std::filesystem::file_size(*host, ec);
    stamp.written = static_cast<std::int64_t>(
        std::filesystem::last_write_time(*host, ec).time_since_epoch().count());
  }
#else
  struct stat info {};
  if (::lstat(host->c_str(), &info) != 0) {
    return std::nullopt;
  }
  stamp.regular = S_ISREG(info.st_mode);
  stamp.id = static_cast<std::uint64_t>(info.st_ino);
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  stamp.written = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                  static_cast<std::int64_t>(info.st_mtim.tv_nsec);
#endif
  return stamp;
}

void HostJobStarter::removeFile(const std::string& winPath) {
  const auto found = stamp(winPath);
  if (found && found->regular) {
    std::error_code ec;
    std::filesystem::remove(*m_driveMap.toHost(winPath), ec);
  }
}

#ifdef _WIN32

namespace {

std::string lastError() {
  return std::system_category().message(static_cast<int>(GetLastError()));
}

// A process in a job object of its own, so that TerminateJobObject ends everything it started.
class WindowsJobProcess : public LoggedJobProcess {
public:
  WindowsJobProcess(HANDLE job, HANDLE process, HANDLE output, std::filesystem::path log)
      : LoggedJobProcess(std::move(log)), m_job(job), m_process(process), m_output(output) {}
  ~WindowsJobProcess() override {
    terminate();
    for (HANDLE handle : {m_output, m_process, m_job}) {
      if (handle != nullptr) {
        CloseHandle(handle);
      }
    }
  }
  WindowsJobProcess(const WindowsJobProcess&) = delete;
  WindowsJobProcess& operator=(const WindowsJobProcess&) = delete;

  std::string readOutput() override {
    std::string text;
    for (std::size_t done = 0; m_output != nullptr && done < kOutputReadLimit;) {
      DWORD available = 0;
      if (!PeekNamedPipe(m_output, nullptr, 0, nullptr, &available, nullptr)) {
        CloseHandle(m_output);
        m_output = nullptr;
        break;
      }
      if (available == 0) {
        break;
      }
      char buffer[65536];
      DWORD read = 0;
      if (!ReadFile(m_output, buffer, std::min<DWORD>(available, sizeof buffer), &read, nullptr) ||
          read == 0) {
        break;
      }
      m_cutter.cut(std::string_view(buffer, read), text);
      done += read;
    }
    return text;
  }
  std::optional<int> poll() override {
    if (!m_status && WaitForSingleObject(m_process, 0) == WAIT_OBJECT_0) {
      DWORD code = 1;
      GetExitCodeProcess(m_process, &code);
      m_status = static_cast<int>(code);
      // What it started and left behind ends with it.
      if (m_job != nullptr) {
        TerminateJobObject(m_job, 1);
      }
    }
    return m_status;
  }
  void terminate() override {
    // Windows programs get no polite request: the job object ends them at once.
    if (!m_status && (m_job == nullptr || !TerminateJobObject(m_job, 1))) {
      TerminateProcess(m_process, 1);
    }
  }
  void kill() override {
    if (m_status) {
      return;
    }
    terminate();
    // Termination is asynchronous, but never refused to the process's own starter.
    WaitForSingleObject(m_process, 5000);
    DWORD code = 1;
    GetExitCodeProcess(m_process, &code);
    m_status = static_cast<int>(code);
  }

private:
  HANDLE m_job;
  HANDLE m_process;
  HANDLE m_output;
  LineCutter m_cutter;
  std::optional<int> m_status;
};

} // namespace

std::unique_ptr<JobProcess> HostJobStarter::start(const LaunchRequest& request, bool readOutput) {
  // Names are UTF-8 inside the program and reach Windows as UTF-16, through the drive map (the
  // identity, but for drives mapped for this run).
  const std::filesystem::path folder = startFolderOf(m_driveMap, request);
  const auto program = m_driveMap.toHost(request.file);
  std::error_code ec;
  if (!program || !std::filesystem::is_regular_file(*program, ec)) {
    cannotStart(request.file, "The program does not exist.");
  }
  const std::filesystem::path logPath = logFileOf(m_driveMap, request);
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE log =
      CreateFileW(logPath.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) {
    cannotCreateLog(request, lastError());
  }
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (readOutput) {
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, static_cast<DWORD>(kOutputPipeBytes))) {
      const std::string why = lastError();
      CloseHandle(log);
      cannotStart(request.file, why);
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  }
  HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job != nullptr) {
    // The job's processes end when its last handle closes: when this program ends in any way.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing;
  startup.hStdOutput = readOutput ? writeEnd : log;
  startup.hStdError = log;
  std::vector<std::string> arguments{utf8Of(*program)};
  arguments.insert(arguments.end(), request.arguments.begin(), request.arguments.end());
  std::wstring commandLine = wideOf(windowsCommandLine(arguments));
  const std::wstring programName = program->wstring();
  const std::wstring folderName = folder.wstring();
  PROCESS_INFORMATION process{};
  // Suspended until it is in its job, so that nothing it starts escapes the job.
  const BOOL started =
      job != nullptr && CreateProcessW(programName.c_str(), commandLine.data(), nullptr, nullptr,
                                       TRUE, CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr,
                                       folderName.c_str(), &startup, &process);
  const std::string why = lastError();
  CloseHandle(log);
  if (nothing != INVALID_HANDLE_VALUE) {
    CloseHandle(nothing);
  }
  if (writeEnd != nullptr) {
    CloseHandle(writeEnd);
  }
  if (!started) {
    if (readEnd != nullptr) {
      CloseHandle(readEnd);
    }
    if (job != nullptr) {
      CloseHandle(job);
    }
    cannotStart(request.file, why);
  }
  // Without its job (a job of its own is refused where this program runs in a job that allows no
  // other), the process itself is ended: what it started may then outlive it.
  if (!AssignProcessToJobObject(job, process.hProcess)) {
    CloseHandle(job);
    job = nullptr;
  }
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  return std::make_unique<WindowsJobProcess>(job, process.hProcess, readEnd, logPath);
}

#else

std::unique_ptr<JobProcess> HostJobStarter::start(const LaunchRequest& request, bool readOutput) {
  const std::filesystem::path folder = startFolderOf(m_driveMap, request);
  std::vector<std::string> arguments;
  std::string program;
  if (m_host == ProgramHost::Wine) {
    program = wineFor(m_driveMap, request, false);
    arguments = wineArguments(request, request.file);
  } else {
    const auto host = m_driveMap.toHost(request.file);
    if (!host || ::access(host->c_str(), X_OK) != 0) {
      cannotStart(request.file, "The program does not exist.");
    }
    program = host->string();
    arguments.push_back(program);
    arguments.insert(arguments.end(), request.arguments.begin(), request.arguments.end());
  }
  const std::filesystem::path log = logFileOf(m_driveMap, request);
  // Appending: what the queue adds to the log (see noteInLog) never lands under what the
  // program writes after it.
  const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
  if (logFd == -1) {
    cannotCreateLog(request, std::strerror(errno));
  }
  int pipeFds[2] = {-1, -1};
  if (readOutput && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
    const std::string why = std::strerror(errno);
    ::close(logFd);
    cannotStart(request.file, why);
  }
  const int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

  // Everything the child needs is made before fork(): after it only plain system calls are safe.
  const std::vector<char*> argv = execList(arguments);
  std::vector<std::string> environment = childEnvironment(m_host == ProgramHost::Wine);
  const std::vector<char*> envp = execList(environment);
  const std::string folderText = folder.string();

  const pid_t self = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    watchJob(self, program.c_str(), argv.data(), envp.data(), folderText.c_str(),
             nullFd == -1 ? logFd : nullFd, readOutput ? pipeFds[1] : logFd, logFd);
  }
  const int forkErrno = errno;
  ::close(logFd);
  if (nullFd != -1) {
    ::close(nullFd);
  }
  if (readOutput) {
    ::close(pipeFds[1]);
  }
  if (pid == -1) {
    if (readOutput) {
      ::close(pipeFds[0]);
    }
    cannotStart(request.file, std::strerror(forkErrno));
  }
  // Also here, so that a kill right after the start reaches the group.
  ::setpgid(pid, pid);
  if (readOutput) {
    ::fcntl(pipeFds[0], F_SETFL, ::fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
#ifdef F_SETPIPE_SZ
    // The pipe holds what the program prints between two reads; a larger one than the default
    // 64 kB keeps even a program that prints much from waiting (a failure keeps the default).
    ::fcntl(pipeFds[0], F_SETPIPE_SZ, static_cast<int>(kOutputPipeBytes));
#endif
  }
  return std::make_unique<PosixJobProcess>(pid, pipeFds[0], log);
}

#endif

bool standardErrorIsTerminal() {
#ifdef _WIN32
  return ::_isatty(2) != 0;
#else
  return ::isatty(2) == 1;
#endif
}

} // namespace qm
