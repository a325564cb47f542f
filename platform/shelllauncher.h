#pragma once

#include "platform/drivemap.h"
#include "platform/launcher.h"
#include "platform/process.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qm {

// Whether a ShellLauncher keeps what it starts so that waitForStarted() can wait for it.
enum class StartedPrograms { Detach, KeepForWaiting };

// The real start of a program or batch file, a policy over the process layer
// (platform/process.h). On Windows the file itself starts (a batch file through the command
// interpreter) with a console of its own, in the request's working folder. Elsewhere it is Wine,
// found on PATH and inheriting WINEPREFIX, started in the host form of the request's working
// folder, with its output (also Wine's own messages) going to the request's log file, followed
// by a note of its exit status, and its input from nothing, so that it never writes into this
// program's output. WINEDEBUG is set to "-all" unless the user set it. A program runs as
// `wine <its Windows path> <arguments>`; a batch file runs as `wine cmd /c <path>`, where the
// path is a link to it in a new temporary folder whose name holds no character that the command
// interpreter would read as anything but a name; the link goes when the batch file ends. No shell
// ever parses the arguments. With StartedPrograms::Detach the programs run on when this program
// ends; with KeepForWaiting they end with it, each with what it started.
class ShellLauncher : public Launcher {
public:
  // `driveMap` turns the request's Windows paths into host paths; it should come from the same
  // Wine prefix that the started Wine uses.
  explicit ShellLauncher(DriveMap driveMap, StartedPrograms started = StartedPrograms::Detach);
  // Waits for the starts put off by openAfterEarlier() to happen.
  ~ShellLauncher() override;
  ShellLauncher(const ShellLauncher&) = delete;
  ShellLauncher& operator=(const ShellLauncher&) = delete;

  // Throws UserError "Cannot start \"<file>\". <reason>" when the file or its working folder
  // cannot be found, Wine is not installed, a drive of the request is one that Wine does not
  // know, the log file cannot be created, or the start itself fails.
  void open(const LaunchRequest& request) override;
  // Starts `request` once the programs started by open() since the last such call have ended;
  // this call does not wait for them. It throws as open() does when the start fails at once. A
  // thread of this program waits and then starts the file, at once when none of those programs
  // runs any more; waitForPendingStarts() waits for it and the destructor does too.
  void openAfterEarlier(const LaunchRequest& request) override;
  std::vector<std::string> pendingStarts() const override;
  std::vector<std::string> waitForPendingStarts() override;

  // With StartedPrograms::KeepForWaiting: waits for every program started so far (a start put
  // off by openAfterEarlier() included) and returns "\"<file>\" ended with exit status <n>." and
  // the last lines of its log (or where its output went, when the log holds nothing) for each
  // that did not end with status 0.
  std::vector<std::string> waitForStarted() override;
  // In either mode: the programs started so far (starts put off included) that have ended since
  // the last call, each that did not end with status 0 with the message waitForStarted() gives.
  std::vector<ProgramEnd> takeEnded() override;
  bool hasRunning() const override;
  // With StartedPrograms::Detach, outside Windows: the watcher of each program started from now
  // on keeps the locks' file open until the program has ended (see FileLocks::shareWithStarted).
  void holdWhileRunning(std::shared_ptr<FileLocks> locks) override;

private:
  struct Started {
    std::string file;
    std::string logFile;
    std::filesystem::path hostLog; // where logFile is on this system
    std::shared_ptr<Process> process;
  };
  // Starts `request` once each of `after` has ended.
  std::shared_ptr<Process> start(const LaunchRequest& request,
                                 std::vector<std::shared_ptr<Process>> after);
  // Keeps `process` for waitForStarted() and takeEnded(); with Detach a thread also collects its
  // end.
  void keep(const LaunchRequest& request, const std::shared_ptr<Process>& process);

  DriveMap m_driveMap;
  StartedPrograms m_mode;
  std::vector<Started> m_started;
  // The processes started by open() since the last openAfterEarlier(), which it waits for.
  std::vector<std::shared_ptr<Process>> m_earlier;
  // The starts that openAfterEarlier() put off.
  std::vector<Started> m_delayed;
  // Those of holdWhileRunning(), and their lock file's descriptor for the watchers.
  std::shared_ptr<FileLocks> m_locks;
  int m_locksFile = -1;
};

// Passes every start on to another launcher, and calls `before` once, right before the first.
class FirstStartHook : public Launcher {
public:
  FirstStartHook(Launcher& launcher, std::function<void()> before);
  void open(const LaunchRequest& request) override;
  void openAfterEarlier(const LaunchRequest& request) override;
  void holdWhileRunning(std::shared_ptr<FileLocks> locks) override;

private:
  void first();
  Launcher& m_launcher;
  std::function<void()> m_before;
};

// The host folder that `request` runs in; throws by cannotStart when it does not exist.
std::filesystem::path startFolderOf(const DriveMap& map, const LaunchRequest& request);

// The host path of the log file of `request`; throws by cannotStart when no drive holds it.
std::filesystem::path logFileOf(const DriveMap& map, const LaunchRequest& request);

// The full path of the program "wine" on PATH (as execvp would find it), for a start of
// `request` through it, once Wine is known to reach the drives of its file and working folder.
// Throws by cannotStart naming request.file; with `byHand` the message that Wine is missing
// adds that the file may be started by hand.
std::string wineFor(const DriveMap& map, const LaunchRequest& request, bool byHand);

// Why Wine cannot reach `winPath`: its drive is one that `map` knows for this run only (see
// DriveMap::mappingUnknownToWine). Nothing when Wine can, and always on Windows.
std::optional<std::string> driveUnknownToWine(const DriveMap& map, const std::string& winPath);

// The arguments of Wine that start `request` through it, with `batchPath` as the Windows path
// that the command interpreter is given for a batch file.
std::vector<std::string> wineArguments(const LaunchRequest& request, const std::string& batchPath);

} // namespace qm
