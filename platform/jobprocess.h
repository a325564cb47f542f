#pragma once

#include "platform/drivemap.h"
#include "platform/hostfiles.h"
#include "platform/launcher.h"
#include "platform/linecutter.h"
#include "platform/process.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace qm {

// One program started for an encode job, with what it prints on its standard output readable
// here and its standard error going to the job's log file.
class JobProcess {
public:
  virtual ~JobProcess() = default;
  // What the program printed on its standard output since the last call, each line cut at
  // kOutputLineCap bytes (the rest of a longer line is dropped up to its line break); never
  // waits. A call takes what the pipe holds, but at most kOutputReadLimit bytes, so that a
  // program that prints without pause cannot keep it from returning.
  virtual std::string readOutput() = 0;
  // The first `maxBytes` of its log file, and the last `maxBytes`.
  virtual std::string logHead(std::size_t maxBytes) const = 0;
  virtual std::string logTail(std::size_t maxBytes) const = 0;
  // Its exit status once it has ended (128 plus the signal when a signal ended it); nothing
  // while it runs. Never waits.
  virtual std::optional<int> poll() = 0;
  // Asks the program and every process it started to end, and ends them after a short deadline;
  // never waits (poll() tells when it has ended).
  virtual void terminate() = 0;
  // Ends the program and every process it started at once, and waits until it has ended.
  virtual void kill() = 0;
};

// Starts the programs of an encode queue and removes what a cancelled job left.
class JobStarter {
public:
  virtual ~JobStarter() = default;
  // Starts `request` (its file a program, as a Windows path) in its working folder, its input
  // from nothing, its standard error into its log file, and its standard output readable
  // through the result when `readOutput`, else into the log file too. Throws UserError
  // "Cannot start \"<file>\". <reason>".
  virtual std::unique_ptr<JobProcess> start(const LaunchRequest& request, bool readOutput) = 0;
  // Appends `text` to the end of the log file `logFile`; a failure is ignored.
  virtual void noteInLog(const std::string& logFile, const std::string& text) = 0;
  // What is at `winPath` now; nothing when nothing is there.
  virtual std::optional<FileStamp> stamp(const std::string& winPath) const = 0;
  // What a program that opens `winPath` now opens, as HostFiles::openedAs finds it (in any
  // letter case, named as the disk names it); nothing when nothing is there. This starter looks
  // only for the name itself, through stamp().
  virtual std::optional<HostFiles::Opened> openedAs(const std::string& winPath) const;
  // Removes the regular file `winPath` when it is there (never a folder); a failure is ignored.
  virtual void removeFile(const std::string& winPath) = 0;
  // Starts `request` as start() does, for a program that writes the file `output` (a Windows
  // path) where `before` was right before the start: should this program end before it (a kill
  // included), what it wrote there is removed once it has ended. This starter ignores `output`.
  virtual std::unique_ptr<JobProcess> startWriting(const LaunchRequest& request, bool readOutput,
                                                   const std::string& output,
                                                   const std::optional<FileStamp>& before);
};

// How the programs run: through Wine (outside Windows, for Windows programs), or as programs of
// this system (the request's file is then a Windows path to a host program, as the tests use).
enum class ProgramHost { Wine, Native };

// The real starter: a start of the process layer (platform/process.h) for each program, in a
// process group of its own (on Windows: a job object), so that terminate() and kill() reach every
// process it started; through Wine, WINEDEBUG is "-all" unless the user set it.
class HostJobStarter : public JobStarter {
public:
  explicit HostJobStarter(DriveMap driveMap, ProgramHost host = ProgramHost::Wine);
  std::unique_ptr<JobProcess> start(const LaunchRequest& request, bool readOutput) override;
  void noteInLog(const std::string& logFile, const std::string& text) override;
  std::optional<FileStamp> stamp(const std::string& winPath) const override;
  // Looks afresh each time: nothing of a folder is remembered between two calls.
  std::optional<HostFiles::Opened> openedAs(const std::string& winPath) const override;
  void removeFile(const std::string& winPath) override;
  // Outside Windows the program's watcher removes it (see ProcessStart::outputOnAbandon).
  std::unique_ptr<JobProcess> startWriting(const LaunchRequest& request, bool readOutput,
                                           const std::string& output,
                                           const std::optional<FileStamp>& before) override;

private:
  ProcessStart processStart(const LaunchRequest& request, bool readOutput) const;

  DriveMap m_driveMap;
  ProgramHost m_host;
};

} // namespace qm
