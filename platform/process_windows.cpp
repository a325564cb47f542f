// Processes on Windows: CreateProcessW, with a job object where what a program starts must end
// with it.

#include "platform/linecutter.h"
#include "platform/nativetext_windows.h"
#include "platform/process.h"
#include "platform/systemprocess.h"
#include "platform/windowsarguments.h"
#include "platform/winpath.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cwctype>
#include <mutex>
#include <system_error>

namespace qm {
namespace {

// What the pipe of a program's standard output holds.
constexpr DWORD kOutputPipeBytes = 1u << 20;

std::string lastError() {
  return std::system_category().message(static_cast<int>(GetLastError()));
}

// The handles made for a start, closed here when it fails or once the child has them.
struct Handles {
  std::vector<HANDLE> owned;
  ~Handles() {
    for (HANDLE handle : owned) {
      CloseHandle(handle);
    }
  }
  HANDLE keep(HANDLE handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
      owned.push_back(handle);
    }
    return handle;
  }
};

// An inheritable handle for stream `stream` (0, 1 or 2) of the program, as `target` says.
HANDLE openTarget(const ProcessStart& start, const StreamTarget& target, int stream,
                  Handles& handles, HANDLE& pipeRead) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  switch (target.kind) {
  case StreamTarget::Kind::Inherit: {
    const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE own = GetStdHandle(which[stream]);
    HANDLE copy = nullptr;
    if (own == nullptr || own == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
      return nullptr;
    }
    return handles.keep(copy);
  }
  case StreamTarget::Kind::Nothing:
    return handles.keep(CreateFileW(L"NUL", stream == 0 ? GENERIC_READ : GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                                    nullptr));
  case StreamTarget::Kind::Pipe: {
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&pipeRead, &writeEnd, &inherit, kOutputPipeBytes)) {
      cannotStart(start.name, lastError());
    }
    SetHandleInformation(pipeRead, HANDLE_FLAG_INHERIT, 0);
    return handles.keep(writeEnd);
  }
  case StreamTarget::Kind::File:
  case StreamTarget::Kind::EmptyFile:
    break;
  }
  HANDLE file =
      CreateFileW(target.file.wstring().c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                  target.kind == StreamTarget::Kind::EmptyFile ? CREATE_ALWAYS : OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    cannotOpenStream(start, target, lastError());
  }
  return handles.keep(file);
}

bool isBatchFile(const std::filesystem::path& program) {
  const std::string ext = winpath::CaseKey(utf8Of(program.extension()));
  return ext == ".bat" || ext == ".cmd";
}

// The environment block of the program: this program's, with the defaults of `start` added.
std::wstring environmentBlock(const ProcessStart& start) {
  std::vector<std::wstring> entries;
  if (wchar_t* own = GetEnvironmentStringsW(); own != nullptr) {
    for (const wchar_t* entry = own; *entry != 0; entry += wcslen(entry) + 1) {
      entries.emplace_back(entry);
    }
    FreeEnvironmentStringsW(own);
  }
  const auto nameOf = [](const std::wstring& entry) {
    // A name may begin with '=' (the current folders of the drives).
    std::wstring name = entry.substr(0, entry.find(L'=', 1));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
    return name;
  };
  for (const std::string& entry : start.environmentDefaults) {
    const std::wstring wide = wideOf(entry);
    const std::wstring name = nameOf(wide);
    if (std::none_of(entries.begin(), entries.end(),
                     [&](const std::wstring& set) { return nameOf(set) == name; })) {
      entries.push_back(wide);
    }
  }
  std::wstring block;
  for (const std::wstring& entry : entries) {
    block += entry;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

class WindowsProcess : public StartedProcess {
public:
  WindowsProcess(HANDLE job, HANDLE process, HANDLE output, HANDLE note, std::string noteText,
                 std::vector<std::filesystem::path> remove)
      : m_job(job), m_process(process), m_output(output), m_note(note),
        m_noteText(std::move(noteText)), m_remove(std::move(remove)) {}
  ~WindowsProcess() override {
    for (HANDLE handle : {m_output, m_process, m_job, m_note}) {
      if (handle != nullptr) {
        CloseHandle(handle);
      }
    }
  }
  WindowsProcess(const WindowsProcess&) = delete;
  WindowsProcess& operator=(const WindowsProcess&) = delete;

  std::optional<int> poll() override {
    if (WaitForSingleObject(m_process, 0) == WAIT_OBJECT_0) {
      noteEnd();
    }
    return status();
  }
  int wait() override {
    WaitForSingleObject(m_process, INFINITE);
    noteEnd();
    return *status();
  }
  std::string readOutput() override {
    const std::lock_guard lock(m_outputMutex);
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
  void terminate() override {
    // Windows programs get no polite request: the job object ends them at once.
    if (!status() && (m_job == nullptr || !TerminateJobObject(m_job, 1))) {
      TerminateProcess(m_process, 1);
    }
  }
  void kill() override {
    if (status()) {
      return;
    }
    terminate();
    // Termination is asynchronous, but never refused to the process's own starter.
    WaitForSingleObject(m_process, 5000);
    noteEnd();
  }

private:
  // Once the process has ended: its status, and what happens at its end.
  void noteEnd() {
    const std::lock_guard lock(m_endMutex);
    if (status()) {
      return;
    }
    DWORD code = 1;
    GetExitCodeProcess(m_process, &code);
    // What it started and left behind ends with it.
    if (m_job != nullptr) {
      TerminateJobObject(m_job, 1);
    }
    std::error_code ec;
    for (const auto& path : m_remove) {
      std::filesystem::remove(path, ec);
    }
    if (m_note != nullptr) {
      const std::string text = m_noteText + std::to_string(code & 255) + ".\r\n";
      DWORD written = 0;
      WriteFile(m_note, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
    setStatus(static_cast<int>(code));
  }

  HANDLE m_job;
  HANDLE m_process;
  HANDLE m_output;
  HANDLE m_note;
  std::string m_noteText;
  std::vector<std::filesystem::path> m_remove;
  std::mutex m_outputMutex;
  std::mutex m_endMutex;
  LineCutter m_cutter;
};

} // namespace

std::shared_ptr<Process> startSystemProcess(const ProcessStart& start) {
  Handles handles;
  HANDLE pipeRead = nullptr;
  const auto redirected = [](const StreamTarget& target) {
    return target.kind != StreamTarget::Kind::Inherit;
  };
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  HANDLE note = nullptr;
  try {
    // A program with a console of its own writes to it, unless a stream is redirected.
    if (redirected(start.input) || redirected(start.output) || redirected(start.error)) {
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = openTarget(start, start.input, 0, handles, pipeRead);
      startup.hStdOutput = openTarget(start, start.output, 1, handles, pipeRead);
      startup.hStdError = start.error == start.output
                              ? startup.hStdOutput
                              : openTarget(start, start.error, 2, handles, pipeRead);
    }
    const bool toFile = start.output.kind == StreamTarget::Kind::File ||
                        start.output.kind == StreamTarget::Kind::EmptyFile;
    if (!start.endNote.empty() && toFile &&
        !DuplicateHandle(GetCurrentProcess(), startup.hStdOutput, GetCurrentProcess(), &note, 0,
                         FALSE, DUPLICATE_SAME_ACCESS)) {
      note = nullptr;
    }
  } catch (...) {
    if (pipeRead != nullptr) {
      CloseHandle(pipeRead);
    }
    throw;
  }

  // Names are UTF-8 inside the program and reach Windows as UTF-16.
  std::vector<std::string> arguments{utf8Of(start.program)};
  arguments.insert(arguments.end(), start.arguments.begin(), start.arguments.end());
  std::wstring commandLine = wideOf(windowsCommandLine(arguments));
  std::wstring program = start.program.wstring();
  if (isBatchFile(start.program)) {
    // A batch file runs in the command interpreter, which takes the rest of its line (/s: but
    // the outer quotes) as the command, as Windows itself starts one.
    const wchar_t* comspec = _wgetenv(L"ComSpec");
    program = comspec != nullptr ? comspec : L"C:\\Windows\\System32\\cmd.exe";
    // The file's name is quoted, so that no character in it reads as a command of its own.
    commandLine =
        L"cmd.exe /s /c \"\"" + start.program.wstring() + L"\"" +
        (start.arguments.empty() ? L"" : L" " + wideOf(windowsCommandLine(start.arguments))) +
        L"\"";
  }
  std::wstring environment;
  if (!start.environmentDefaults.empty()) {
    environment = environmentBlock(start);
  }
  const std::wstring folder = start.folder.wstring();

  HANDLE job = nullptr;
  if (start.ownGroup || !start.outlivesThis) {
    job = CreateJobObjectW(nullptr, nullptr);
    if (job != nullptr && !start.outlivesThis) {
      // The job's processes end when its last handle closes: when this program ends in any way.
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
      limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
      SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
  }
  DWORD flags =
      CREATE_UNICODE_ENVIRONMENT | (start.ownConsole ? CREATE_NEW_CONSOLE : CREATE_NO_WINDOW);
  if (job != nullptr) {
    // Suspended until it is in its job, so that nothing it starts escapes the job.
    flags |= CREATE_SUSPENDED;
  }
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                     (startup.dwFlags & STARTF_USESTDHANDLES) != 0 ? TRUE : FALSE, flags,
                     environment.empty() ? nullptr : environment.data(),
                     folder.empty() ? nullptr : folder.c_str(), &startup, &process);
  if (!started) {
    const std::string why = lastError();
    for (HANDLE handle : {pipeRead, job, note}) {
      if (handle != nullptr) {
        CloseHandle(handle);
      }
    }
    cannotStart(start.name, why);
  }
  // A program that outlives this one holds the locks of its run for as long as it runs.
  if (start.locks && start.outlivesThis) {
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (GetProcessTimes(process.hProcess, &created, &exited, &kernel, &user)) {
      start.locks->noteStarted(process.dwProcessId,
                               (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) |
                                   created.dwLowDateTime);
    }
  }
  // Without its job (a job of its own is refused where this program runs in a job that allows no
  // other), the process itself is ended: what it started may then outlive it.
  if (job != nullptr && !AssignProcessToJobObject(job, process.hProcess)) {
    CloseHandle(job);
    job = nullptr;
  }
  if ((flags & CREATE_SUSPENDED) != 0) {
    ResumeThread(process.hThread);
  }
  CloseHandle(process.hThread);
  return std::make_shared<WindowsProcess>(job, process.hProcess, pipeRead, note, start.endNote,
                                          start.removeAtEnd);
}

bool windowsProgramsNeedWine() {
  return false;
}

bool isRunnable(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::optional<std::filesystem::path> findOnPath(const std::string& program) {
  for (const std::string& folder : commandSearchFolders()) {
    for (const char* ext : {"", ".exe"}) {
      const std::filesystem::path candidate = hostPathOf(folder + "\\" + program + ext);
      if (isRunnable(candidate)) {
        return candidate;
      }
    }
  }
  return std::nullopt;
}

std::vector<std::string> commandSearchFolders() {
  const wchar_t* path = ::_wgetenv(L"PATH");
  const std::string text = path != nullptr ? utf8OfWide(path) : std::string();
  std::vector<std::string> folders;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    std::string folder = text.substr(start, end - start);
    std::erase(folder, '"');
    if (!folder.empty()) {
      folders.push_back(std::move(folder));
    }
    start = end + 1;
  }
  return folders;
}

std::optional<FileStamp> fileStampOf(const std::filesystem::path& host) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(host, ec);
  if (ec || !std::filesystem::exists(status)) {
    return std::nullopt;
  }
  FileStamp stamp;
  stamp.regular = std::filesystem::is_regular_file(status);
  if (stamp.regular) {
    stamp.size = std::filesystem::file_size(host, ec);
    stamp.written = static_cast<std::int64_t>(
        std::filesystem::last_write_time(host, ec).time_since_epoch().count());
  }
  return stamp;
}

} // namespace qm
