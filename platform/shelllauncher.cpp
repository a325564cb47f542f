#include "platform/shelllauncher.h"

#include "platform/error.h"
#include "platform/logtail.h"
#include "platform/winpath.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <system_error>
#include <thread>
#include <utility>

namespace qm {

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

// The last lines of the log at `hostLog` that hold something, at most `count`, each on a line of
// its own after two blanks; the note of how `file` ended, which the message says already, left
// out. Empty when the log holds nothing else or cannot be read.
std::string endOfLog(const std::filesystem::path& hostLog, const std::string& file,
                     std::size_t count) {
  std::ifstream in(hostLog, std::ios::binary);
  if (!in) {
    return {};
  }
  constexpr std::streamoff kTail = 4096;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(size > kTail ? size - kTail : 0);
  const std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return lastLogLines(tail, count, "quillmere: \"" + file + "\" ended with exit status ");
}

std::string endedMessage(const std::string& file, const std::string& logFile,
                         const std::filesystem::path& hostLog, long status) {
  std::string message = "\"" + file + "\" ended with exit status " + std::to_string(status) + ".";
  if (logFile.empty()) {
    return message;
  }
  if (const std::string end = endOfLog(hostLog, file, 5); !end.empty()) {
    return message + " The end of its log \"" + logFile + "\":" + end;
  }
  return message + " What it printed is in \"" + logFile + "\".";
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

void FirstStartHook::holdWhileRunning(std::shared_ptr<FileLocks> locks) {
  m_launcher.holdWhileRunning(std::move(locks));
}

void ShellLauncher::holdWhileRunning(std::shared_ptr<FileLocks> locks) {
  // A program waited for ends with this program, which holds the locks itself.
  if (m_mode != StartedPrograms::Detach || !locks) {
    return;
  }
  m_locksFile = locks->shareWithStarted();
  m_locks = std::move(locks);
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
  std::vector<std::string> argv;
  if (isBatchFile(request.file)) {
    argv.insert(argv.end(), {"cmd", "/c", batchPath});
  } else {
    argv.push_back(request.file);
  }
  argv.insert(argv.end(), request.arguments.begin(), request.arguments.end());
  return argv;
}

namespace {

// Only these characters may appear in the path handed to the command interpreter: it reads none
// of them as anything but part of a name.
bool plainWindowsPath(const std::string& path) {
  return std::all_of(path.begin(), path.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '\\' || c == ':' || c == '_' ||
           c == '-' || c == '.';
  });
}

// A temporary folder holding a link to a batch file under a plain name.
struct BatchLink {
  std::filesystem::path folder;
  std::filesystem::path link;
  std::string windowsPath;

  void remove() const {
    std::error_code ec;
    for (const auto& path : {link, folder}) {
      if (!path.empty()) {
        std::filesystem::remove(path, ec);
      }
    }
  }
};

// A new folder in `parent` that only this user may enter.
std::filesystem::path makeTemporaryFolder(const std::filesystem::path& parent,
                                          std::error_code& ec) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "quillmere-";
    for (int i = 0; i < 6; ++i) {
      name += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
    }
    const std::filesystem::path folder = parent / name;
    if (std::filesystem::create_directory(folder, ec)) {
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
      return folder;
    }
    if (ec) {
      return {};
    }
  }
  ec = std::make_error_code(std::errc::file_exists);
  return {};
}

BatchLink linkBatchFile(const DriveMap& map, const std::string& file,
                        const std::filesystem::path& hostFile) {
  std::error_code ec;
  std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (ec || !plainWindowsPath(map.toWindows(temp).value_or("?"))) {
    temp = "/tmp";
  }
  BatchLink result;
  result.folder = makeTemporaryFolder(temp, ec);
  if (ec) {
    cannotStart(file,
                "No temporary folder can be made in \"" + temp.string() + "\": " + ec.message());
  }
  const std::string ext = winpath::CaseKey(winpath::Name(file)).ends_with(".cmd") ? ".cmd" : ".bat";
  result.link = result.folder / ("start" + ext);
  const std::filesystem::path target = std::filesystem::absolute(hostFile, ec);
  if (!ec) {
    std::filesystem::create_symlink(target, result.link, ec);
  }
  if (ec) {
    result.link.clear();
    result.remove();
    cannotStart(file,
                "No link to it can be made in \"" + result.folder.string() + "\": " + ec.message());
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

// Windows drops a blank or a dot at the end of a name, so Wine could not enter such a folder
// and would start the program in its Windows folder instead.
void checkFolderNames(const LaunchRequest& request) {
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
}

} // namespace

std::string wineFor(const DriveMap& map, const LaunchRequest& request, bool byHand) {
  for (const std::string* path : {&request.file, &request.workingFolder}) {
    if (const auto why = driveUnknownToWine(map, *path)) {
      cannotStart(request.file, *why);
    }
  }
  const std::optional<std::filesystem::path> wine = findOnPath("wine");
  if (!wine) {
    cannotStart(request.file,
                std::string("Wine is not installed: no program \"wine\" was found on the PATH. "
                            "Install Wine (see \"Encoding on Linux\" in the README)") +
                    (byHand ? " or start the file by hand." : "."));
  }
  return wine->string();
}

ShellLauncher::ShellLauncher(DriveMap driveMap, StartedPrograms started)
    : m_driveMap(std::move(driveMap)), m_mode(started) {}

ShellLauncher::~ShellLauncher() {
  // A start put off must still happen: it ends this program's part in the run.
  waitForPendingStarts();
}

std::shared_ptr<Process> ShellLauncher::start(const LaunchRequest& request,
                                              std::vector<std::shared_ptr<Process>> after) {
  const StartPaths paths = checkStartPaths(m_driveMap, request);
  ProcessStart start;
  start.name = request.file;
  start.folder = paths.folder.value_or(std::filesystem::path());
  // A program waited for does not outlive this program, a kill included, and what it starts
  // ends with it.
  start.ownGroup = m_mode == StartedPrograms::KeepForWaiting;
  start.outlivesThis = m_mode == StartedPrograms::Detach;
  start.ownConsole = true;
  start.locks = m_locks;
  start.locksFile = m_locksFile;
  // A start put off finds its files checked again when its turn comes: they may have gone
  // while it waited.
  if (!after.empty()) {
    start.check = [map = m_driveMap, request] { checkStartPaths(map, request); };
  }
  start.after = std::move(after);
  if (!windowsProgramsNeedWine()) {
    // Its console of its own is where it reads and prints.
    start.input = start.output = start.error = {StreamTarget::Kind::Inherit, {}, {}};
    start.program = paths.file;
    start.arguments = request.arguments;
    return startProcess(start);
  }
  checkFolderNames(request);
  start.program = wineFor(m_driveMap, request, true);
  // Wine's messages also go to the log, to be read where the user looks for what went wrong.
  if (!request.logFile.empty()) {
    start.output = {StreamTarget::Kind::EmptyFile, logFileOf(m_driveMap, request), request.logFile};
    start.endNote = "\r\nquillmere: \"" + request.file + "\" ended with exit status ";
  }
  start.error = start.output;
  start.environmentDefaults = {"WINEDEBUG=-all"};
  BatchLink link;
  if (isBatchFile(request.file)) {
    link = linkBatchFile(m_driveMap, request.file, paths.file);
    start.removeAtEnd = {link.link, link.folder};
  }
  start.arguments = wineArguments(request, link.windowsPath);
  return startProcess(start);
}

void ShellLauncher::keep(const LaunchRequest& request, const std::shared_ptr<Process>& process) {
  // Only through Wine does the log file receive what the program prints.
  const bool logged = windowsProgramsNeedWine() && !request.logFile.empty();
  m_started.push_back({request.file, logged ? request.logFile : std::string(),
                       logged ? logFileOf(m_driveMap, request) : std::filesystem::path(), process});
  if (m_mode == StartedPrograms::KeepForWaiting) {
    return;
  }
  // Nothing waits for the program, but its end is collected so that no zombie stays behind.
  try {
    std::thread([process] { process->wait(); }).detach();
  } catch (const std::system_error&) {
    // The program runs all the same; only its end stays uncollected until this program ends.
  }
}

namespace {

// Forgets the processes of `processes` that have ended.
void dropEnded(std::vector<std::shared_ptr<Process>>& processes) {
  std::erase_if(processes, [](const auto& process) { return process->poll().has_value(); });
}

} // namespace

void ShellLauncher::open(const LaunchRequest& request) {
  const auto process = start(request, {});
  dropEnded(m_earlier);
  // Kept in either mode, so that the next openAfterEarlier() can wait for it.
  m_earlier.push_back(process);
  keep(request, process);
}

void ShellLauncher::openAfterEarlier(const LaunchRequest& request) {
  dropEnded(m_earlier);
  const auto process = start(request, m_earlier);
  // The programs that this start waits for are not waited for again by the next one.
  m_earlier.clear();
  if (process->pending()) {
    m_delayed.push_back({request.file, request.logFile, {}, process});
  }
  keep(request, process);
}

std::vector<std::string> ShellLauncher::pendingStarts() const {
  std::vector<std::string> files;
  for (const auto& delayed : m_delayed) {
    if (delayed.process->pending()) {
      files.push_back(delayed.file);
    }
  }
  return files;
}

std::vector<std::string> ShellLauncher::waitForPendingStarts() {
  std::vector<std::string> failures;
  for (const auto& delayed : m_delayed) {
    delayed.process->waitForStart();
    if (const auto failure = delayed.process->failure()) {
      failures.push_back(*failure);
    }
  }
  m_delayed.clear();
  return failures;
}

std::vector<std::string> ShellLauncher::waitForStarted() {
  std::vector<std::string> failures;
  // Programs that run on after this one are not waited for.
  if (m_mode != StartedPrograms::KeepForWaiting) {
    return failures;
  }
  for (const auto& started : m_started) {
    // A start put off is one of the programs to wait for; one that failed is no program.
    started.process->waitForStart();
    if (started.process->failure()) {
      continue;
    }
    const int status = started.process->wait();
    if (status != 0) {
      failures.push_back(endedMessage(started.file, started.logFile, started.hostLog, status));
    }
  }
  m_started.clear();
  return failures;
}

std::vector<ProgramEnd> ShellLauncher::takeEnded() {
  std::vector<ProgramEnd> ended;
  std::vector<Started> running;
  for (Started& started : m_started) {
    const auto& process = started.process;
    std::optional<std::string> failure;
    std::optional<int> status;
    if (!process->pending()) {
      failure = process->failure();
      status = process->poll();
    }
    if (failure) {
      ended.push_back({started.file, false, status.value_or(127), *failure});
    } else if (status) {
      ended.push_back(
          {started.file, true, *status,
           *status == 0 ? std::string()
                        : endedMessage(started.file, started.logFile, started.hostLog, *status)});
    } else {
      running.push_back(std::move(started));
    }
  }
  m_started = std::move(running);
  return ended;
}

bool ShellLauncher::hasRunning() const {
  return !m_started.empty();
}

} // namespace qm
