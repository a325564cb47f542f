#pragma once

#include "platform/drivemap.h"
#include "platform/launcher.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qm {

// Whether a ShellLauncher keeps what it starts so that waitForStarted() can wait for it.
enum class StartedPrograms { Detach, KeepForWaiting };

// The real start of a program or batch file. On Windows it is the shell's "open", with the
// request's working folder; each program gets a console of its own. Elsewhere it is Wine, found
// on PATH and inheriting WINEPREFIX, started in the host form of the request's working folder,
// with its output (also Wine's own messages) going to the request's log file and its input from
// nothing, so that it never writes into this program's output. WINEDEBUG is set to "-all" unless
// the user set it. A program runs as `wine <its Windows path> <arguments>`; a batch file runs as
// `wine cmd /c <path>`, where the path is a link to it in a new temporary folder whose name holds
// no character that the command interpreter would read as anything but a name; the link goes
// when the batch file ends. No shell ever parses the arguments.
class ShellLauncher : public Launcher {
public:
  // `driveMap` turns the request's Windows paths into host paths; it should come from the same
  // Wine prefix that the started Wine uses.
  explicit ShellLauncher(DriveMap driveMap, StartedPrograms started = StartedPrograms::Detach);
  ~ShellLauncher() override;
  ShellLauncher(const ShellLauncher&) = delete;
  ShellLauncher& operator=(const ShellLauncher&) = delete;

  // Throws UserError "Cannot start \"<file>\". <reason>" when the file or its working folder
  // cannot be found, Wine is not installed, a drive of the request is one that Wine does not
  // know, the log file cannot be created, or the start itself fails.
  void open(const LaunchRequest& request) override;
  // Starts `request` once the programs started by open() since the last such call have ended;
  // this call does not wait for them. It throws as open() does when the file or its working
  // folder cannot be found. Outside Windows the start waits in a process of its own, which
  // outlives this one. On Windows a thread of this process waits and then starts the file, at
  // once when none of those programs runs any more; waitForPendingStarts() waits for it and the
  // destructor does too.
  void openAfterEarlier(const LaunchRequest& request) override;
#ifdef _WIN32
  std::vector<std::string> pendingStarts() const override;
  std::vector<std::string> waitForPendingStarts() override;
#endif

  // With StartedPrograms::KeepForWaiting: waits for every program started so far (a start put
  // off by openAfterEarlier() included) and returns "\"<file>\" ended with exit status <n>." (and
  // where its output went) for each that did not end with status 0.
  std::vector<std::string> waitForStarted() override;

  struct Started;

private:
  DriveMap m_driveMap;
  StartedPrograms m_mode;
  std::vector<std::unique_ptr<Started>> m_started;
#ifdef _WIN32
  struct Delayed;
  // Starts `request` now; with KeepForWaiting it joins m_started, and with `earlierOfNext` the
  // programs that the next openAfterEarlier() waits for. Any thread may call it.
  void startNow(const LaunchRequest& request, bool earlierOfNext);
  // Joins the threads of the starts put off so far; their failures stay in them.
  void joinDelayed();
  // Guards m_started and m_earlier, which the threads of the starts put off use too.
  std::mutex m_mutex;
  // The processes started by open() since the last openAfterEarlier(), which it waits for.
  std::vector<std::shared_ptr<void>> m_earlier;
  std::vector<std::unique_ptr<Delayed>> m_delayed;
#else
  void start(const LaunchRequest& request, bool afterEarlier);
  // A pipe whose write end every started program's monitor holds: its read end sees its end
  // once they have all ended. -1 while nothing was started.
  int m_gateRead = -1;
  int m_gateWrite = -1;
#endif
};

// Passes every start on to another launcher, and calls `before` once, right before the first.
class FirstStartHook : public Launcher {
public:
  FirstStartHook(Launcher& launcher, std::function<void()> before);
  void open(const LaunchRequest& request) override;
  void openAfterEarlier(const LaunchRequest& request) override;

private:
  void first();
  Launcher& m_launcher;
  std::function<void()> m_before;
};

// Throws UserError "Cannot start \"<file>\". <why>", the failure of every start.
[[noreturn]] void cannotStart(const std::string& file, const std::string& why);

// The host folder that `request` runs in; throws by cannotStart when it does not exist.
std::filesystem::path startFolderOf(const DriveMap& map, const LaunchRequest& request);

// The host path of the log file of `request`; throws by cannotStart when no drive holds it.
std::filesystem::path logFileOf(const DriveMap& map, const LaunchRequest& request);

// Throws by cannotStart that the log file of `request` cannot be created, and `why`.
[[noreturn]] void cannotCreateLog(const LaunchRequest& request, const std::string& why);

#ifndef _WIN32
// The full path of the program "wine" on PATH (as execvp would find it), for a start of
// `request` through it, once Wine is known to reach the drives of its file and working folder.
// Throws by cannotStart naming request.file; with `byHand` the message that Wine is missing
// adds that the file may be started by hand.
std::string wineFor(const DriveMap& map, const LaunchRequest& request, bool byHand);
#endif

// Why Wine cannot reach `winPath`: its drive is one that `map` knows for this run only (see
// DriveMap::mappingUnknownToWine). Nothing when Wine can, and always on Windows.
std::optional<std::string> driveUnknownToWine(const DriveMap& map, const std::string& winPath);

// The argument vector that starts `request` through Wine (the first entry is "wine"), with
// `batchPath` as the Windows path that the command interpreter is given for a batch file.
std::vector<std::string> wineArguments(const LaunchRequest& request, const std::string& batchPath);

#ifndef _WIN32
// This program's environment for a started program, with WINEDEBUG set to "-all" when
// `quietWine` and the user did not set WINEDEBUG (it also quiets the hint of Debian's wine about
// a missing 32-bit Wine on every start).
std::vector<std::string> childEnvironment(bool quietWine);

// Pointers to the texts of `texts`, followed by a null pointer, as execve takes its argument
// and environment lists. They point into `texts`, which must outlive them.
std::vector<char*> execList(std::vector<std::string>& texts);

// The exit status that a wait status of waitpid() stands for: 128 plus the signal when a signal
// ended the program.
int exitStatusOf(int waitStatus);
#endif

// The folders, as Windows paths, in which the command interpreter that runs a batch file looks
// for a program named without a folder: on Windows those of this program's PATH, under Wine
// those of Wine's own PATH (its Windows folders).
std::vector<std::string> commandSearchFolders();

// `arguments` joined into one Windows command-line text that a program splits back into the
// same list (quoting and backslashes as the C runtime reads them).
std::string windowsCommandLine(const std::vector<std::string>& arguments);

// The arguments that a program's C runtime reads from the command-line text `text`: split at
// blanks outside double quotes, a doubled quote inside quotes is one quote, and backslashes count
// double only in front of a quote.
std::vector<std::string> splitWindowsCommandLine(const std::string& text);

// What a program's C runtime reads from the command-line text `text`, as
// splitWindowsCommandLine, and where the reading depends on the runtime or on what follows.
struct WindowsCommandLineReading {
  std::vector<std::string> arguments;
  // Where the double quote begins that the text ends inside of: text after it would join its
  // last argument. Nothing when the text ends outside double quotes.
  std::optional<std::size_t> openQuote;
  // Where the first doubled double quote inside double quotes begins. The runtimes since 2008
  // read it as a quote character and stay inside the quotes; older ones end the quotes there.
  std::optional<std::size_t> doubledQuote;
};
WindowsCommandLineReading readWindowsCommandLine(const std::string& text);

} // namespace qm
