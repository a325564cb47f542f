#include "platform/jobprocess.h"

#include "platform/filenames.h"
#include "platform/nativetext.h"
#include "platform/shelllauncher.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>

namespace qm {
namespace {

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

// A program of the queue: a process of the process layer, and its log file.
class StartedJob : public LoggedJobProcess {
public:
  StartedJob(std::shared_ptr<Process> process, std::filesystem::path log)
      : LoggedJobProcess(std::move(log)), m_process(std::move(process)) {}
  ~StartedJob() override {
    // It and what it started end, without this program waiting for them.
    m_process->terminate();
  }
  StartedJob(const StartedJob&) = delete;
  StartedJob& operator=(const StartedJob&) = delete;

  std::string readOutput() override { return m_process->readOutput(); }
  std::optional<int> poll() override { return m_process->poll(); }
  void terminate() override { m_process->terminate(); }
  void kill() override { m_process->kill(); }

private:
  std::shared_ptr<Process> m_process;
};

// The host file that a program opens for `winPath`: the file of that name, else, as Wine (and
// Windows) opens a name whatever its letter case, one whose name differs only in case; the host
// path of `winPath` when neither is there. Nothing when no drive holds it.
std::optional<std::filesystem::path> openedHostFile(const DriveMap& map,
                                                    const std::string& winPath) {
  const auto host = map.toHost(winPath);
  std::error_code ec;
  if (!host || std::filesystem::exists(std::filesystem::symlink_status(*host, ec))) {
    return host;
  }
  const std::string key = filenames::WindowsKey(utf8Of(host->filename()));
  for (const auto& entry : std::filesystem::directory_iterator(host->parent_path(), ec)) {
    if (filenames::WindowsKey(utf8Of(entry.path().filename())) == key) {
      return entry.path();
    }
  }
  return host;
}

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
  const auto host = openedHostFile(m_driveMap, winPath);
  if (!host) {
    return std::nullopt;
  }
  return fileStampOf(*host);
}

std::optional<HostFiles::Opened> HostJobStarter::openedAs(const std::string& winPath) const {
  return HostFiles(m_driveMap).openedAs(winPath);
}

void HostJobStarter::removeFile(const std::string& winPath) {
  const auto found = stamp(winPath);
  if (found && found->regular) {
    std::error_code ec;
    std::filesystem::remove(*openedHostFile(m_driveMap, winPath), ec);
  }
}

std::optional<HostFiles::Opened> JobStarter::openedAs(const std::string& winPath) const {
  if (!stamp(winPath)) {
    return std::nullopt;
  }
  return HostFiles::Opened{winPath, false};
}

std::unique_ptr<JobProcess> JobStarter::startWriting(const LaunchRequest& request, bool readOutput,
                                                     const std::string&,
                                                     const std::optional<FileStamp>&) {
  return start(request, readOutput);
}

std::unique_ptr<JobProcess> HostJobStarter::start(const LaunchRequest& request, bool readOutput) {
  const ProcessStart start = processStart(request, readOutput);
  return std::make_unique<StartedJob>(startProcess(start), logFileOf(m_driveMap, request));
}

std::unique_ptr<JobProcess> HostJobStarter::startWriting(const LaunchRequest& request,
                                                         bool readOutput, const std::string& output,
                                                         const std::optional<FileStamp>& before) {
  ProcessStart start = processStart(request, readOutput);
  if (const auto host = output.empty() ? std::nullopt : openedHostFile(m_driveMap, output)) {
    start.outputOnAbandon = *host;
    start.outputBefore = before;
  }
  return std::make_unique<StartedJob>(startProcess(start), logFileOf(m_driveMap, request));
}

ProcessStart HostJobStarter::processStart(const LaunchRequest& request, bool readOutput) const {
  ProcessStart start;
  start.name = request.file;
  start.folder = startFolderOf(m_driveMap, request);
  if (m_host == ProgramHost::Wine && windowsProgramsNeedWine()) {
    start.program = wineFor(m_driveMap, request, false);
    start.arguments = wineArguments(request, request.file);
    start.environmentDefaults = {"WINEDEBUG=-all"};
  } else {
    const auto program = m_driveMap.toHost(request.file);
    if (!program || !isRunnable(*program)) {
      cannotStart(request.file, "The program does not exist.");
    }
    start.program = *program;
    start.arguments = request.arguments;
  }
  const std::filesystem::path log = logFileOf(m_driveMap, request);
  // Appended to: what the queue adds to the log (see noteInLog) never lands under what the
  // program writes after it.
  const StreamTarget logTarget{StreamTarget::Kind::EmptyFile, log, request.logFile};
  start.output = readOutput ? StreamTarget{StreamTarget::Kind::Pipe, {}, {}} : logTarget;
  start.error = logTarget;
  start.ownGroup = true;
  return start;
}

} // namespace qm
