#pragma once

#include "platform/filelocks.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qm {

// The most one Process::readOutput() call reads: far more than an encoder prints between two
// steps of the queue, which therefore never waits for its pipe to be read.
inline constexpr std::size_t kOutputReadLimit = 16u << 20;

// How long a program asked to end by Process::terminate() has before it is ended by force.
inline constexpr long kTermMilliseconds = 1000;

// Where one standard stream of a started program goes.
struct StreamTarget {
  enum class Kind {
    Nothing,   // the null device
    Inherit,   // this program's own stream
    Pipe,      // a pipe that Process::readOutput() reads (standard output only)
    File,      // `file`, created when missing, appended to
    EmptyFile, // `file`, created or emptied, then appended to
  };
  Kind kind = Kind::Nothing;
  std::filesystem::path file;
  // The file as the user knows it (a Windows path), named when it cannot be opened.
  std::string shownAs;
  bool operator==(const StreamTarget&) const = default;
};

class Process;

// What a file is at one moment, to tell whether a program wrote it since: a regular file's
// identity, size and last write.
struct FileStamp {
  bool regular = false; // false: a folder, a device or anything else that is not a file
  std::uint64_t id = 0; // the inode (0 where the system gives none)
  std::uint64_t size = 0;
  std::int64_t written = 0; // the last write, in the file system's own ticks
  bool operator==(const FileStamp&) const = default;
};

// One start of a program, described as data.
struct ProcessStart {
  // The name the user knows the start by (a Windows path), named in every failure.
  std::string name;
  // The host path of the program file, and its arguments after its own name.
  std::filesystem::path program;
  std::vector<std::string> arguments;
  // "NAME=value" entries added to this program's environment for it, each only where this
  // program's environment has no NAME.
  std::vector<std::string> environmentDefaults;
  // The host folder it starts in; empty: this program's current folder.
  std::filesystem::path folder;
  StreamTarget input;
  StreamTarget output;
  StreamTarget error;
  // A process group (on Windows: a job object) of its own, so that terminate() and kill() reach
  // every process it starts, and what it leaves running ends with it.
  bool ownGroup = false;
  // Whether it keeps running when this program ends. Otherwise it and what it started end when
  // this program ends in any way, a kill included.
  bool outlivesThis = false;
  // On Windows: a console window of its own (otherwise none); elsewhere nothing.
  bool ownConsole = false;
  // Once it has ended, this text and then its exit status and ".\r\n" are appended to its
  // standard output when that is a file (even after this program has ended), and these files,
  // then folders, are removed (also when the start fails). Both empty: nothing happens.
  std::string endNote;
  std::vector<std::filesystem::path> removeAtEnd;
  // The file it writes (empty: none). When this program ends before it (a kill included), no one
  // is left to tell what it wrote: once it has ended, this file is removed unless it is still a
  // regular file as `outputBefore` describes it (nothing: nothing was there). Not on Windows,
  // where the job object ends the program with this one.
  std::filesystem::path outputOnAbandon;
  std::optional<FileStamp> outputBefore;
  // The locks of the run it is started for, held until it starts; outside Windows its watcher
  // keeps `locksFile` (FileLocks::shareWithStarted) open until it has ended (-1: nothing). On
  // Windows a program that outlives this one is noted in their lock file
  // (FileLocks::noteStarted), which holds them while it runs.
  std::shared_ptr<FileLocks> locks;
  int locksFile = -1;
  // It starts only once each of these has ended: startProcess() then returns at once, and the
  // start happens in a thread of this program (see Process::pending()).
  std::vector<std::shared_ptr<Process>> after;
  // Called right before the start (after the wait for `after`); a UserError it throws is the
  // start's failure.
  std::function<void()> check;
};

// A started program (or one whose start waits for earlier ones). Every call may come from any
// thread.
class Process {
public:
  virtual ~Process() = default;
  // Its exit status once it has ended (128 plus the signal when a signal ended it); nothing while
  // it runs or waits to start. Never waits.
  virtual std::optional<int> poll() = 0;
  // Waits until it has ended (a start put off first happens or fails) and gives its exit status.
  virtual int wait() = 0;
  // What it printed on a Pipe standard output since the last call, each line cut at
  // kOutputLineCap bytes (the rest of a longer line is dropped up to its line break); never
  // waits. A call takes what the pipe holds, but at most kOutputReadLimit bytes.
  virtual std::string readOutput() = 0;
  // Asks it (and, with its own group, every process it started) to end, and ends them after
  // kTermMilliseconds; never waits.
  virtual void terminate() = 0;
  // Ends it (and with its own group what it started) at once and waits until it has ended.
  virtual void kill() = 0;
  // Whether the start still waits for the processes it comes after.
  virtual bool pending() const = 0;
  // Waits until a start put off has happened or failed; returns at once for any other.
  virtual void waitForStart() = 0;
  // The message of a start put off that failed once its turn came (the one startProcess() would
  // have thrown); its exit status is then 127.
  virtual std::optional<std::string> failure() const = 0;
};

// Starts `start`. Throws UserError "Cannot start \"<name>\". <reason>" when it cannot, a start
// put off excepted (see Process::failure()).
std::shared_ptr<Process> startProcess(const ProcessStart& start);

// Throws UserError "Cannot start \"<file>\". <why>", the failure of every start.
[[noreturn]] void cannotStart(const std::string& file, const std::string& why);

// Whether a Windows program runs on this system through Wine (everywhere but on Windows).
bool windowsProgramsNeedWine();

// Whether `path` is a regular file that this program may run.
bool isRunnable(const std::filesystem::path& path);

// The full path of `program` in a folder of this program's PATH, as the system's own search
// finds it; nothing when none holds it.
std::optional<std::filesystem::path> findOnPath(const std::string& program);

// The folders, as Windows paths, in which the command interpreter that runs a batch file looks
// for a program named without a folder: on Windows those of this program's PATH, under Wine
// those of Wine's own PATH (its Windows folders).
std::vector<std::string> commandSearchFolders();

// What is at the host path `host` now (a link itself, not what it leads to); nothing when nothing
// is there.
std::optional<FileStamp> fileStampOf(const std::filesystem::path& host);

} // namespace qm
