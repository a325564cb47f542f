#pragma once

#include "platform/dialogs.h"
#include "platform/hostfiles.h"
#include "platform/launcher.h"

#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qm::test {

// A temporary folder that cleans itself up, with drives C: and D: mapped to its folders c and d
// (and nothing else mapped), and a HostFiles over that map.
class TempDrives {
public:
  explicit TempDrives(DiskWrites& writes = systemDiskWrites());
  ~TempDrives();
  TempDrives(const TempDrives&) = delete;
  TempDrives& operator=(const TempDrives&) = delete;

  const std::filesystem::path& root() const { return m_root; }
  DriveMap driveMap() const;
  HostFiles& files() { return m_files; }
  std::filesystem::path host(const std::string& winPath) const;

  // Creates the file at `winPath` (and its folders) with `content`.
  void put(const std::string& winPath, const std::string& content = "");
  void makeFolder(const std::string& winPath);
  std::string read(const std::string& winPath) const;
  bool exists(const std::string& winPath) const;
  // Windows paths of every file under the mapped drives, sorted.
  std::vector<std::string> allFiles() const;
  // Every file under the mapped drives: its Windows path and its bytes.
  std::map<std::string, std::string> contents() const;

private:
  std::filesystem::path m_root;
  HostFiles m_files;
};

// The real disk, except that one chosen operation fails: a file creation writes the first half
// of its text and then fails as a full disk would; a rename fails and moves nothing.
class FaultyDiskWrites : public DiskWrites {
public:
  // Counting from now, the `n`-th operation fails (1 is the next one); 0 fails none.
  void failAt(int n);
  // The operations since the last failAt.
  int operations() const { return m_count; }

  void createFile(const std::filesystem::path& path, std::string_view text) override;
  void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) override;

private:
  bool failsNow();

  int m_failAt = 0;
  int m_count = 0;
};

// Turns a text with LF line ends (a raw string in a test) into CR LF line ends.
std::string crlf(const std::string& text);

// Answers the file dialogs from a queue, in order, and records every request.
class FakeDialogs : public FileDialogs {
public:
  // Queue the answer of the next open dialog; nothing means the user cancels.
  void answer(std::optional<std::vector<std::string>> files);
  void answerSave(std::optional<std::string> file);

  std::optional<std::vector<std::string>> openFiles(const OpenDialogRequest& request) override;
  std::optional<std::string> saveFile(const SaveDialogRequest& request) override;

  std::vector<OpenDialogRequest> openRequests;
  std::vector<SaveDialogRequest> saveRequests;

private:
  std::deque<std::optional<std::vector<std::string>>> m_open;
  std::deque<std::optional<std::string>> m_save;
};

// Records every start; a file listed in `failing` throws as a failed start would.
class RecordingLauncher : public Launcher {
public:
  void open(const LaunchRequest& request) override;
  // Recorded in `launches` too, and its position in `afterEarlier`.
  void openAfterEarlier(const LaunchRequest& request) override;

  std::vector<LaunchRequest> launches;
  std::vector<std::size_t> afterEarlier;
  std::vector<std::string> failing;
};

// Sets the environment variable `name` for the life of the object (unsets it for nothing).
class ScopedEnv {
public:
  ScopedEnv(const char* name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  void set(const std::optional<std::string>& value);
  const char* m_name;
  std::optional<std::string> m_old;
};

} // namespace qm::test
