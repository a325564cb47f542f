#pragma once

#include "platform/filelocks.h"

#include <memory>
#include <string>
#include <vector>

namespace qm {

// What the shell's "open" is asked to start: a file (a program or a batch file, as a Windows
// path), its arguments as a list, the Windows folder it starts in (empty: not set) and the
// Windows path of the file that receives what it prints where it has no console of its own
// (empty: none).
struct LaunchRequest {
  std::string file;
  std::vector<std::string> arguments;
  std::string workingFolder;
  std::string logFile;

  bool operator==(const LaunchRequest&) const = default;
};

// How a program that a launcher started has ended.
struct ProgramEnd {
  std::string file; // the file of its request
  // False for a start put off (Launcher::openAfterEarlier) that failed when its turn came.
  bool started = true;
  int status = 0; // its exit status
  // What went wrong, empty when it ended with status 0: for a start that failed, its message;
  // else "\"<file>\" ended with exit status <n>." and the last lines of its log.
  std::string failure;

  bool operator==(const ProgramEnd&) const = default;
};

// Starts programs the way the Windows shell's "open" does; nothing waits for them unless the
// front end asks with waitForStarted().
class Launcher {
public:
  virtual ~Launcher() = default;
  // Throws UserError naming the file when the start fails.
  virtual void open(const LaunchRequest& request) = 0;
  // Starts `request` as open() does, but only once every program this launcher started with
  // open() before it (since its last such start) has ended. A launcher that cannot wait starts
  // it at once. It may return before the start happens: see pendingStarts().
  virtual void openAfterEarlier(const LaunchRequest& request) { open(request); }
  // The files of the starts that openAfterEarlier() put off and that have not happened yet, when
  // they happen in this process (which must then not end before them).
  virtual std::vector<std::string> pendingStarts() const { return {}; }
  // Waits until every start that openAfterEarlier() put off in this process has happened;
  // returns the message of each that failed, the one open() would have thrown.
  virtual std::vector<std::string> waitForPendingStarts() { return {}; }
  // Waits until every program started so far has ended, when the launcher keeps them for
  // waiting; returns one message for each that ended with a failure.
  virtual std::vector<std::string> waitForStarted() { return {}; }
  // The programs started so far that have ended since the last call (and since the last
  // waitForStarted()), in the order of their starts; never waits. A launcher that does not keep
  // what it starts returns nothing.
  virtual std::vector<ProgramEnd> takeEnded() { return {}; }
  // Whether takeEnded() has still to tell the end of a program it started (one that runs, waits
  // to start or has ended since).
  virtual bool hasRunning() const { return false; }
  // Keeps `locks` (those of the run whose programs it starts next) for as long as those
  // programs run, where they may outlive this program. A launcher that cannot does nothing.
  virtual void holdWhileRunning(std::shared_ptr<FileLocks> locks) { (void)locks; }
};

} // namespace qm
