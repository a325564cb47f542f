#pragma once

#include "platform/diskwrites.h"
#include "platform/drivemap.h"
#include "platform/linebuffer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace qm {

// The kinds of file a read takes: regular files only, or pipes too (a list made on the fly).
enum class ReadableKinds { Files, FilesAndPipes };

// The whole file at the host path `path`, of at most `maxBytes` bytes: a regular file, or with
// ReadableKinds::FilesAndPipes a pipe too, read to its end. A device, folder or socket is never
// opened for reading, so a read cannot wait or grow for ever. Throws UserError
// "Cannot open file <shown>. <reason>", naming the file as `shown` gives it.
std::string readHostText(const std::filesystem::path& path, const std::string& shown,
                         std::uintmax_t maxBytes, ReadableKinds kinds);

// Why the host path `path` is no file that a reader may open: something other than a regular
// file is there (a folder, a pipe, a device, a socket), in the words readHostText refuses it
// with. Nothing for a regular file (or a link to one) and for nothing there at all, which the
// opening itself reports. Opens nothing, so asking cannot wait.
std::optional<std::string> whyNotARegularFile(const std::filesystem::path& path);

// The disk, seen through Windows paths. Every file is written whole and atomically: the text
// goes to a temporary file in the same folder, which is then renamed over the target, so a
// failed write never leaves a half-written file and the earlier file stays as it was.
class HostFiles {
public:
  explicit HostFiles(DriveMap driveMap, DiskWrites& writes = systemDiskWrites());

  const DriveMap& driveMap() const { return m_driveMap; }

  // The most a settings, layout or preset file may hold (real ones hold a few kB).
  static constexpr std::uintmax_t kMaxSettingsBytes = 16u << 20;
  // The most a VirtualDub processing-settings file (.vcf) may hold (real ones hold a few kB):
  // every job of a job list carries a copy of one.
  static constexpr std::uintmax_t kMaxVcfBytes = 4u << 20;
  // The most a list of input files may hold: 100,000 names of 600 bytes.
  static constexpr std::uintmax_t kMaxListBytes = 64u << 20;

  // True for a regular file (or a link to one).
  bool exists(const std::string& winPath) const;
  // True when anything is there: a file, a folder, a pipe, a device.
  bool present(const std::string& winPath) const;
  // What a program opens for `winPath` when something is there: its Windows path with the name
  // as it is on the disk (Wine, as Windows, opens a name whatever its letter case, so a file
  // whose name differs only in case is the one opened), and whether that is a symbolic link.
  // Nothing when nothing is there. Folders already listed are remembered until beginRun() or a
  // write into them.
  struct Opened {
    std::string path;
    bool link = false;
  };
  std::optional<Opened> openedAs(const std::string& winPath) const;
  // What is at `winPath` when it is not a Windows program, which starts with the two bytes "MZ":
  // "a folder", "a Linux program (ELF)", "a script (it starts with #!)", "an empty file" and
  // the like. Nothing for a Windows program, and nothing when nothing is there (or no drive
  // holds the path), which the caller tells apart with present().
  std::optional<std::string> notAWindowsProgram(const std::string& winPath) const;
  // Why `winPath` cannot be written as a file, found without writing: something that is not a
  // regular file is there (a folder, a pipe, a device), or its name is longer than the host's
  // names may be (255 bytes; on Windows 255 UTF-16 units). Nothing when neither.
  std::optional<std::string> whyNotWritable(const std::string& winPath) const;
  // The whole file, which must be a regular file of at most `maxBytes` bytes; a pipe or device
  // is never opened for reading, so a read cannot wait for ever. Throws UserError
  // "Cannot open file \"<winPath>\". <reason>".
  std::string readText(const std::string& winPath,
                       std::uintmax_t maxBytes = kMaxSettingsBytes) const;
  LineBuffer readLines(const std::string& winPath,
                       std::uintmax_t maxBytes = kMaxSettingsBytes) const;

  // Keys under which two Windows paths name the same file when one key is equal: the Windows
  // form as Windows resolves it (filenames::WindowsKey), the host path with its folder's links
  // resolved, and the device and inode when the file exists. Folders already resolved are
  // remembered, so calling this for many files of one folder stays cheap.
  std::vector<std::string> identityKeys(const std::string& winPath) const;

  // The key under which FileLocks knows `winPath`: the identity of its host folder (device and
  // inode, on Windows volume and file index), so that a linked folder, another drive letter and a
  // bind mount reach one key, and its name as Windows and Wine compare names. When the folder
  // cannot be asked: the folder with links resolved, or the Windows form as Windows resolves it
  // when no drive holds it. Folders already asked are remembered until beginRun().
  std::string lockKey(const std::string& winPath) const;

  // Throws UserError "Cannot create file \"<winPath>\". <reason>" and leaves no temporary file.
  void writeText(const std::string& winPath, const std::string& text);
  // The buffer's lines, each ending in CR LF.
  void writeLines(const std::string& winPath, const LineBuffer& lines);

  // Forgets what this HostFiles remembers of folders (how they resolve, that their stale
  // temporaries were removed), since links and files may change between two runs.
  void beginRun();

  // Called with the Windows path of every file after it has been written.
  void setWriteListener(std::function<void(const std::string&)> listener);

private:
  // Removes the temporary files that a process of this program left in `folder` when that
  // process no longer runs; once per folder and HostFiles.
  void removeStaleTemporaries(const std::filesystem::path& folder);

  DriveMap m_driveMap;
  std::set<std::filesystem::path> m_foldersCleaned;
  mutable std::map<std::string, std::string> m_resolvedFolders;
  mutable std::map<std::string, std::optional<std::string>> m_folderIdentities;
  // Host folder -> the names in it, by the key of each as Windows compares names.
  mutable std::map<std::filesystem::path, std::unordered_map<std::string, std::vector<std::string>>>
      m_folderNames;
  DiskWrites* m_writes;
  std::function<void(const std::string&)> m_listener;
};

} // namespace qm
