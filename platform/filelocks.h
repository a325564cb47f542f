#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qm {

// Locks that keep two processes of this program from encoding to one file at once. Each file
// has a lock file of its own in a folder of this user's (never beside the file): under
// $XDG_RUNTIME_DIR, else the temporary folder, in "quillmere-locks", named by a hash of the key
// the file is known by, and holding the process id of the process that holds it. The system
// releases the locks when the process ends in any way, a kill included.
class FileLocks {
public:
  // One file to lock: its name as the user sees it, and a key that is equal for every name of
  // the file (see HostFiles::lockKey).
  struct File {
    std::string shown;
    std::string key;
  };

  // Takes the lock of every file of `files`, or none: throws UserError naming the first file
  // another process holds, and that process.
  explicit FileLocks(const std::vector<File>& files);
  ~FileLocks();
  FileLocks(const FileLocks&) = delete;
  FileLocks& operator=(const FileLocks&) = delete;

private:
  // A lock held; the system's own kind (SystemHeld) ends it when it is destroyed.
  struct Held {
    virtual ~Held();
  };
  struct SystemHeld;
  // The folder of the lock files, made when missing (one source per system); throws by
  // refuseFolder when it cannot be used.
  static std::filesystem::path lockFolder();
  [[noreturn]] static void refuseFolder(const std::filesystem::path& folder,
                                        const std::string& why);
  // `text`: what the lock file holds, the holder's process id first.
  [[noreturn]] static void refuseHeld(const std::string& shown, const std::string& text);
  // Locks the lock file `file` of the file the user knows as `shown` (one source per system).
  static std::unique_ptr<Held> lock(const std::filesystem::path& file, const std::string& shown);

  std::vector<std::unique_ptr<Held>> m_held;
};

} // namespace qm
