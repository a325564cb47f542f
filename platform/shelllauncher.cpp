#include "platform/shelllauncher.h"

#include "platform/error.h"
#include "platform/jobwatch.h"
#include "platform/winpath.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include "platform/nativetext.h"

#include <atomic>
#include <thread>
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;
#endif

namespace qm {

struct ShellLauncher::Started {
  std::string file;
  std::string logFile;
#ifdef _WIN32
  std::shared_ptr<void> process;
#else
  pid_t pid = 0;
#endif
};

namespace {

bool isBatchFile(const std::string& file) {
  const std::string name = winpath::Name(file);
  const std::string ext = winpath::CaseKey(name.substr(winpath::NoExt(name).size()));
  return ext == ".bat" || ext == ".cmd";
}

// The host forms of the file and of the working folder of `request`, checked before a start.
struct StartPaths {
  std::filesystem::path file;
  std::optional<std::filesystem::path> folder;
};

StartPaths checkStartPaths(const DriveMap& map, const LaunchRequest& request) {
  StartPaths paths;
  const auto file = map.toHost(request.file);
  std::error_code ec;
  if (!file || !std::filesystem::is_regular_file(*file, ec)) {
    cannotStart(request.file, "The file does not exist.");
  }
  paths.file = *file;
  if (!request.workingFolder.empty()) {
    paths.folder = startFolderOf(map, request);
  }
  return paths;
}

std::string endedMessage(const std::string& file, const std::string& logFile, long status) {
  std::string message = "\"" + file + "\" ended with exit status " + std::to_string(status) + ".";
  if (!logFile.empty()) {
    message += " What it printed is in \"" + logFile + "\".";
  }
  return message;
}

} // namespace

FirstStartHook::FirstStartHook(Launcher& launcher, std::function<void()> before)
    : m_launcher(launcher), m_before(std::move(before)) {}

void FirstStartHook::first() {
  if (m_before) {
    std::exchange(m_before, {})();
  }
}

void FirstStartHook::open(const LaunchRequest& request) {
  first();
  m_launcher.open(request);
}

void FirstStartHook::openAfterEarlier(const LaunchRequest& request) {
  first();
  m_launcher.openAfterEarlier(request);
}

void cannotStart(const std::string& file, const std::string& why) {
  throw UserError("Cannot start \"" + file + "\". " + why);
}

std::filesystem::path startFolderOf(const DriveMap& map, const LaunchRequest& request) {
  const auto folder = map.toHost(request.workingFolder);
  std::error_code ec;
  if (!folder || !std::filesystem::is_directory(*folder, ec)) {
    cannotStart(request.file, "Its folder \"" + request.workingFolder + "\" does not exist.");
  }
  return *folder;
}

std::filesystem::path logFileOf(const DriveMap& map, const LaunchRequest& request) {
  const auto log = map.toHost(request.logFile);
  if (!log) {
    cannotStart(request.file, "Its log file \"" + request.logFile + "\" lies on no drive.");
  }
  return *log;
}

void cannotCreateLog(const LaunchRequest& request, const std::string& why) {
  cannotStart(request.file, "Its log file \"" + request.logFile + "\" cannot be created: " + why);
}

ShellLauncher::ShellLauncher(DriveMap driveMap, StartedPrograms started)
    : m_driveMap(std::move(driveMap)), m_mode(started) {}

ShellLauncher::~ShellLauncher() {
#ifdef _WIN32
  // A start put off must still happen: it ends this process's part in the run.
  joinDelayed();
#else
  for (int fd : {m_gateRead, m_gateWrite}) {
    if (fd != -1) {
      ::close(fd);
    }
  }
#endif
}

std::optional<std::string> driveUnknownToWine(const DriveMap& map, const std::string& winPath) {
  const auto unknown = map.mappingUnknownToWine(winPath);
  if (!unknown) {
    return std::nullopt;
  }
  const char letter = unknown->first;
  return std::string("Wine does not know drive ") + letter + ": (mapped to \"" +
         unknown->second.string() +
         "\" for this run only). Add it to the Wine prefix as the link \"" +
         static_cast<char>(std::tolower(static_cast<unsigned char>(letter))) +
         ":\" in its dosdevices folder, pointing to that folder, or start the file by hand.";
}

std::vector<std::string> wineArguments(const LaunchRequest& request, const std::string& batchPath) {
  std::vector<std::string> argv{"wine"};
  if (isBatchFile(request.file)) {
    argv.insert(argv.end(), {"cmd", "/c", batchPath});
  } else {
    argv.push_back(request.file);
  }
  argv.insert(argv.end(), request.arguments.begin(), request.arguments.end());
  return argv;
}

std::vector<std::string> commandSearchFolders() {
#ifdef _WIN32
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
#else
  return {"C:\\windows\\system32", "C:\\windows", "C:\\windows\\system32\\wbem"};
#endif
}

std::string windowsCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) {
      line += ' ';
    }
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
      line += argument;
      continue;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (char c : argument) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      // Backslashes count double only in front of a quote.
      line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
  }
  return line;
}

WindowsCommandLineReading readWindowsCommandLine(const std::string& text) {
  WindowsCommandLineReading reading;
  std::size_t i = 0;
  const auto blank = [&](std::size_t at) { return text[at] == ' ' || text[at] == '\t'; };
  while (true) {
    while (i < text.size() && blank(i)) {
      ++i;
    }
    if (i >= text.size()) {
      return reading;
    }
    std::string argument;
    bool quoted = false;
    while (i < text.size() && (quoted || !blank(i))) {
      std::size_t backslashes = 0;
      while (i < text.size() && text[i] == '\\') {
        ++backslashes;
        ++i;
      }
      if (i < text.size() && text[i] == '"') {
        argument.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          argument += '"';
        } else if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
          if (!reading.doubledQuote) {
            reading.doubledQuote = i;
          }
          argument += '"';
          ++i;
        } else {
          quoted = !quoted;
          reading.openQuote = quoted ? std::optional(i) : std::nullopt;
        }
        ++i;
        continue;
      }
      argument.append(backslashes, '\\');
      if (i < text.size() && (quoted || !blank(i))) {
        argument += text[i++];
      }
    }
    reading.arguments.push_back(std::move(argument));
  }
}

std::vector<std::string> splitWindowsCommandLine(const std::string& text) {
  return readWindowsCommandLine(text).arguments;
}

#ifdef _WIN32

struct ShellLauncher::Delayed {
  std::string file;
  std::thread thread;
  std::atomic<bool> done = false;
  // Set by the thread before `done`.
  std::optional<std::string> failure;
};

namespace {

std::shared_ptr<void> ownedHandle(HANDLE handle) {
  return std::shared_ptr<void>(handle, [](HANDLE h) { CloseHandle(h); });
}

bool hasEnded(const std::shared_ptr<void>& process) {
  return WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
}

} // namespace

void ShellLauncher::open(const LaunchRequest& request) {
  startNow(request, true);
}

void ShellLauncher::startNow(const LaunchRequest& request, bool earlierOfNext) {
  // The shell is given UTF-16 text, so that no name is bent to the ANSI code page.
  const std::wstring file = wideOf(request.file);
  const std::wstring parameters = wideOf(windowsCommandLine(request.arguments));
  const std::wstring folder = wideOf(request.workingFolder);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.lpParameters = parameters.c_str();
  info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) {
    cannotStart(request.file, std::system_category().message(static_cast<int>(GetLastError())));
  }
  if (info.hProcess == nullptr) {
    return;
  }
  const std::shared_ptr<void> process = ownedHandle(info.hProcess);
  const std::lock_guard lock(m_mutex);
  if (earlierOfNext) {
    // Kept in either mode, so that the next openAfterEarlier() can wait for it.
    std::erase_if(m_earlier, hasEnded);
    m_earlier.push_back(process);
  }
  if (m_mode == StartedPrograms::KeepForWaiting) {
    auto started = std::make_unique<Started>();
    started->file = request.file;
    started->process = process;
    m_started.push_back(std::move(started));
  }
}

void ShellLauncher::openAfterEarlier(const LaunchRequest& request) {
  checkStartPaths(m_driveMap, request);
  std::vector<std::shared_ptr<void>> earlier;
  {
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_earlier, hasEnded);
    earlier = m_earlier;
  }
  if (earlier.empty()) {
    startNow(request, false);
    return;
  }
  auto delayed = std::make_unique<Delayed>();
  delayed->file = request.file;
  Delayed* const self = delayed.get();
  try {
    delayed->thread = std::thread([this, self, request, earlier]() mutable {
      for (const auto& process : earlier) {
        WaitForSingleObject(process.get(), INFINITE);
      }
      earlier.clear();
      // The shell may hand the start to extensions that need COM on the calling thread.
      const HRESULT com =
          CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
      try {
        startNow(request, false);
      } catch (const UserError& error) {
        self->failure = error.what();
      } catch (const std::exception& error) {
        self->failure = "Cannot start \"" + request.file + "\". " + error.what();
      }
      if (SUCCEEDED(com)) {
        CoUninitialize();
      }
      self->done = true;
    });
  } catch (const std::system_error& error) {
    cannotStart(request.file, std::string("No thread can wait for the programs started before "
                                          "it: ") +
                                  error.what());
  }
  {
    const std::lock_guard lock(m_mutex);
    // The programs that this start waits for are not waited for again by the next one.
    std::erase_if(m_earlier, [&](const std::shared_ptr<void>& process) {
      return std::find(earlier.begin(), earlier.end(), process) != earlier.end();
    });
  }
  m_delayed.push_back(std::move(delayed));
}

std::vector<std::string> ShellLauncher::pendingStarts() const {
  std::vector<std::string> files;
  for (const auto& delayed : m_delayed) {
    if (!delayed->done) {
      files.push_back(delayed->file);
    }
  }
  return files;
}

void ShellLauncher::joinDelayed() {
  for (const auto& delayed : m_delayed) {
    if (delayed->thread.joinable()) {
      delayed->thread.join();
    }
  }
}

std::vector<std::string> ShellLauncher::waitForPendingStarts() {
  joinDelayed();
  std::vector<std::string> failures;
  for (const auto& delayed : m_delayed) {
    if (delayed->failure) {
      failures.push_back(*delayed->failure);
    }
  }
  m_delayed.clear();
  return failures;
}

std::vector<std::string> ShellLauncher::waitForStarted() {
  // A start put off is one of the programs to wait for.
  joinDelayed();
  std::vector<std::string> failures;
  for (const auto& started : m_started) {
    WaitForSingleObject(started->process.get(), INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(started->process.get(), &code) && code != 0) {
      failures.push_back(endedMessage(started->file, started->logFile, static_cast<long>(code)));
    }
  }
  m_started.clear();
  return failures;
}

#else

namespace {

// The full path of `program` in a folder of PATH, as execvp would find it.
std::optional<std::string> findOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    std::string folder = folders.substr(start, end - start);
    start = end + 1;
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

// Only these characters may appear in the path handed to the command interpreter: it reads none
// of them as anything but part of a name.
bool plainWindowsPath(const std::string& path) {
  return std::all_of(path.begin(), path.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '\\' || c == ':' || c == '_' ||
           c == '-' || c == '.';
  });
}

// A temporary folder holding a link to a batch file under a plain name; removed by its owner.
struct BatchLink {
  std::filesystem::path folder;
  std::filesystem::path link;
  std::string windowsPath;

  void remove() const {
    if (!link.empty()) {
      ::unlink(link.c_str());
    }
    if (!folder.empty()) {
      ::rmdir(folder.c_str());
    }
  }
};

BatchLink linkBatchFile(const DriveMap& map, const std::string& file,
                        const std::filesystem::path& hostFile) {
  std::error_code ec;
  std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (ec || !plainWindowsPath(map.toWindows(temp).value_or("?"))) {
    temp = "/tmp";
  }
  std::string pattern = (temp / "quillmere-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    cannotStart(file, "No temporary folder can be made in \"" + temp.string() +
                          "\": " + std::strerror(errno));
  }
  BatchLink result;
  result.folder = pattern;
  const std::string ext = winpath::CaseKey(winpath::Name(file)).ends_with(".cmd") ? ".cmd" : ".bat";
  result.link = result.folder / ("start" + ext);
  const std::filesystem::path target = std::filesystem::absolute(hostFile, ec);
  if (ec || ::symlink(target.c_str(), result.link.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    result.link.clear();
    result.remove();
    cannotStart(file, "No link to it can be made in \"" + result.folder.string() + "\": " + why);
  }
  const auto windows = map.toWindows(result.folder);
  if (!windows || !plainWindowsPath(*windows)) {
    result.remove();
    cannotStart(file, "The temporary folder \"" + result.folder.string() +
                          "\" lies on no drive of Wine with a plain name.");
  }
  result.windowsPath = *windows + "\\" + result.link.filename().string();
  return result;
}

// Writes all of `text` to `fd`; for use between fork and exit, where only such calls are safe.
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

} // namespace

int exitStatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) {
    return WEXITSTATUS(waitStatus);
  }
  return WIFSIGNALED(waitStatus) ? 128 + WTERMSIG(waitStatus) : 1;
}

std::vector<char*> execList(std::vector<std::string>& texts) {
  std::vector<char*> list;
  list.reserve(texts.size() + 1);
  for (std::string& text : texts) {
    list.push_back(text.data());
  }
  list.push_back(nullptr);
  return list;
}

std::string wineFor(const DriveMap& map, const LaunchRequest& request, bool byHand) {
  for (const std::string* path : {&request.file, &request.workingFolder}) {
    if (const auto why = driveUnknownToWine(map, *path)) {
      cannotStart(request.file, *why);
    }
  }
  const std::optional<std::string> wine = findOnPath("wine");
  if (!wine) {
    cannotStart(request.file,
                std::string("Wine is not installed: no program \"wine\" was found on the PATH. "
                            "Install Wine (see \"Encoding on Linux\" in the README)") +
                    (byHand ? " or start the file by hand." : "."));
  }
  return *wine;
}

std::vector<std::string> childEnvironment(bool quietWine) {
  std::vector<std::string> environment;
  bool wineDebugSet = false;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    environment.emplace_back(*entry);
    wineDebugSet = wineDebugSet || std::strncmp(*entry, "WINEDEBUG=", 10) == 0;
  }
  if (quietWine && !wineDebugSet) {
    environment.emplace_back("WINEDEBUG=-all");
  }
  return environment;
}

void ShellLauncher::open(const LaunchRequest& request) {
  start(request, false);
}

void ShellLauncher::openAfterEarlier(const LaunchRequest& request) {
  start(request, true);
}

void ShellLauncher::start(const LaunchRequest& request, bool afterEarlier) {
  const auto [file, folder] = checkStartPaths(m_driveMap, request);
  // Windows drops a blank or a dot at the end of a name, so Wine could not enter such a folder
  // and would start the program in its Windows folder instead.
  std::string part;
  for (char c : request.workingFolder + "\\") {
    if (c != '\\') {
      part += c;
      continue;
    }
    if (part != "." && part != ".." && !part.ends_with(':') &&
        (part.ends_with(' ') || part.ends_with('.'))) {
      cannotStart(request.file, "Its folder \"" + part +
                                    "\" ends in a blank or a dot, which Windows programs cannot "
                                    "enter. Rename the folder.");
    }
    part.clear();
  }
  const std::string wine = wineFor(m_driveMap, request, true);

  const std::string logHost =
      request.logFile.empty() ? "/dev/null" : logFileOf(m_driveMap, request).string();
  const int logFd =
      aboveStandardStreams(::open(logHost.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (logFd == -1) {
    cannotCreateLog(request, std::strerror(errno));
  }
  const int nullFd = aboveStandardStreams(::open("/dev/null", O_RDONLY | O_CLOEXEC));

  BatchLink link;
  try {
    if (isBatchFile(request.file)) {
      link = linkBatchFile(m_driveMap, request.file, file);
    }
  } catch (...) {
    ::close(logFd);
    ::close(nullFd);
    throw;
  }

  // Everything the two new processes need is made before fork(): after it, in a process of a
  // program that may run threads, only plain system calls are safe.
  std::vector<std::string> arguments = wineArguments(request, link.windowsPath);
  const std::vector<char*> argv = execList(arguments);
  std::vector<std::string> environment = childEnvironment(true);
  const std::vector<char*> envp = execList(environment);
  const std::string folderText = folder ? folder->string() : std::string();
  const std::string endText = "\r\nquillmere: \"" + request.file + "\" ended with exit status ";
  const std::string linkText = link.link.string();
  const std::string linkFolderText = link.folder.string();
  // The earlier programs' monitors hold the gate's write end; this one waits on its read end, or
  // holds the write end too.
  if (!afterEarlier && m_gateWrite == -1) {
    int gate[2] = {-1, -1};
    if (::pipe2(gate, O_CLOEXEC) == 0) {
      m_gateRead = gate[0];
      m_gateWrite = gate[1];
    }
  }
  const int gateFd = afterEarlier ? m_gateRead : m_gateWrite;

  const bool waited = m_mode == StartedPrograms::KeepForWaiting;
  const pid_t self = ::getpid();
  const pid_t monitor = ::fork();
  if (monitor == -1) {
    const std::string why = std::strerror(errno);
    link.remove();
    ::close(logFd);
    ::close(nullFd);
    cannotStart(request.file, why);
  }
  if (monitor == 0) {
    if (waited) {
      // A program waited for does not outlive this program, a kill included: the monitor ends
      // with it, and its watcher then ends the program.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != self) {
        ::_exit(128 + SIGTERM);
      }
    }
    // The monitor: runs Wine, waits for it, removes the link and notes the end in the log. It
    // keeps nothing of this program open (its terminal, a pipe it writes to), so that a reader
    // of this program's output sees its end when this program ends.
    ::dup2(nullFd == -1 ? logFd : nullFd, 0);
    ::dup2(logFd, 1);
    ::dup2(logFd, 2);
    if (gateFd != -1) {
      ::dup2(gateFd, 3);
      // Never passed on to Wine, which may leave a server running long after.
      ::fcntl(3, F_SETFD, FD_CLOEXEC);
      ::close_range(4, ~0U, 0);
    } else {
      ::close_range(3, ~0U, 0);
    }
    if (afterEarlier && gateFd != -1) {
      char c = 0;
      ssize_t n = 0;
      while ((n = ::read(3, &c, 1)) > 0 || (n == -1 && errno == EINTR)) {
      }
      ::close(3);
    }
    const pid_t monitorSelf = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
      if (waited) {
        // Waited for: what it starts ends with it, and with this program.
        watchJob(monitorSelf, wine.c_str(), argv.data(), envp.data(),
                 folderText.empty() ? "." : folderText.c_str(), 0, 1, 2);
      }
      if (!folderText.empty() && ::chdir(folderText.c_str()) != 0) {
        ::_exit(126);
      }
      ::execve(wine.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    long code = 127;
    if (child > 0) {
      int status = 0;
      while (::waitpid(child, &status, 0) == -1 && errno == EINTR) {
      }
      code = exitStatusOf(status);
    }
    if (!linkText.empty()) {
      ::unlink(linkText.c_str());
      ::rmdir(linkFolderText.c_str());
    }
    writeAll(1, endText.data(), endText.size());
    char number[8] = {};
    std::size_t digits = 0;
    for (long rest = code & 255; digits == 0 || rest > 0; rest /= 10) {
      number[digits++] = static_cast<char>('0' + rest % 10);
    }
    std::reverse(number, number + digits);
    number[digits++] = '.';
    number[digits++] = '\r';
    number[digits++] = '\n';
    writeAll(1, number, digits);
    ::_exit(static_cast<int>(code & 255));
  }
  ::close(logFd);
  if (nullFd != -1) {
    ::close(nullFd);
  }
  if (afterEarlier) {
    // The gate opens once the earlier monitors, its last holders, have ended; later starts
    // begin a new one.
    for (int* fd : {&m_gateRead, &m_gateWrite}) {
      if (*fd != -1) {
        ::close(*fd);
        *fd = -1;
      }
    }
  }

  if (m_mode == StartedPrograms::KeepForWaiting) {
    auto started = std::make_unique<Started>();
    started->file = request.file;
    started->logFile = request.logFile;
    started->pid = monitor;
    m_started.push_back(std::move(started));
    return;
  }
  // Nothing waits for the program, but its exit is collected so that no zombie stays behind.
  try {
    std::thread([monitor] {
      int status = 0;
      while (::waitpid(monitor, &status, 0) == -1 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // The program runs all the same; only its exit stays uncollected until this process ends.
  }
}

std::vector<std::string> ShellLauncher::waitForStarted() {
  std::vector<std::string> failures;
  for (const auto& started : m_started) {
    int status = 0;
    pid_t result = 0;
    while ((result = ::waitpid(started->pid, &status, 0)) == -1 && errno == EINTR) {
    }
    const long code = result == -1 ? 1 : exitStatusOf(status);
    if (code != 0) {
      failures.push_back(endedMessage(started->file, started->logFile, code));
    }
  }
  m_started.clear();
  return failures;
}

#endif

} // namespace qm
