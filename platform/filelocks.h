#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qm {

// Locks that keep two runs of this program (in one process or in several) from writing one
// file, or encoding from or to it, at once. A run holds one lock file, whatever the number of
// its files, in a folder of this user's (never beside the files): under $XDG_RUNTIME_DIR, else
// the temporary folder, in "quillmere-locks". It is named after the process and holds the
// process id and a 64-bit hash of the key of every file the run holds. The system locks it for
// as long as the run holds it, and it is removed when the run lets go; a run that ends without
// letting go (a kill) leaves it unlocked, and the next run removes it. While a run reads the lock
// files of the others and adds its own, it holds the lock of the folder itself, so that two runs
// never both take one file.
//
// The programs started for a run without waiting (the batch file, VirtualDub) hold its locks for
// as long as they run, also after this program has ended. Outside Windows the watcher of each
// keeps the lock file open, and with it the system's lock. On Windows a started program cannot be
// made to hold a lock of this program's (a lock belongs to the process that took it, and ends
// with it), so the lock file lists the started programs instead, each by its process id and
// creation time (an id alone may be given to a later process): a lock file that its run no longer
// holds still holds its files while one of them runs, and only then is it removed.
class FileLocks {
public:
  // What a run does to a file it locks; the refusal of another run says it.
  enum class Use {
    Encode, // an encoder of the run writes it
    Write,  // the run writes it, or an encoder of the run reads or writes it
  };
  // One file to lock: its name as the user sees it, and a key that is equal for every name of
  // the file (see HostFiles::lockKey).
  struct File {
    std::string shown;
    std::string key;
    Use use = Use::Encode;
  };

  // Takes the lock of every file of `files`, or none: throws UserError naming the first file of
  // `files` that another run holds, and that run's process.
  explicit FileLocks(const std::vector<File>& files);
  ~FileLocks();
  FileLocks(const FileLocks&) = delete;
  FileLocks& operator=(const FileLocks&) = delete;

  // The system's handle of the run's lock file, for the watcher of a program started for the
  // run to keep open, so that the locks last for as long as that program runs, also after this
  // program has ended: a file descriptor outside Windows, -1 on Windows (where noteStarted() does
  // that). Once asked, the lock file is no longer removed when these locks are released: the next
  // run removes it once nothing holds it.
  int shareWithStarted();
  // On Windows: notes in the lock file a program started for the run after shareWithStarted(),
  // by its process id and its creation time (GetProcessTimes, in 100 ns ticks), so that the
  // locks last for as long as it runs. Any thread may call it.
  void noteStarted(std::uint32_t processId, std::uint64_t created);

  // The hash under which a lock file holds `key`.
  static std::uint64_t keyHash(const std::string& key);

  // Something held until it is destroyed (one kind per system).
  struct Held {
    virtual ~Held();
  };

private:
  // The folder of the lock files, made when missing (one source per system); throws by
  // refuseFolder when it cannot be used.
  static std::filesystem::path lockFolder();
  [[noreturn]] static void refuseFolder(const std::filesystem::path& folder,
                                        const std::string& why);
  // The lock of `folder` itself, waited for (one source per system).
  static std::unique_ptr<Held> lockWhole(const std::filesystem::path& folder);
  // The text of the lock file `file` while a run holds it; nothing when no run holds it any more,
  // the file then removed (one source per system).
  static std::optional<std::string> readHeld(const std::filesystem::path& file);
  // Creates the lock file `file` with `text` and holds it until the result is destroyed, which
  // removes it (one source per system).
  static std::unique_ptr<Held> hold(const std::filesystem::path& file, const std::string& text);
  static long long processId();
  // See shareWithStarted(): writes `header` over the lock file's own (one source per system).
  static int share(Held& held, const std::string& header);
  // Appends `text` to the lock file that `held` holds (one source per system).
  static void append(Held& held, const std::string& text);
  // The programs that the lock file `text` lists as started for its run (see noteStarted()):
  // process id and creation time.
  static std::vector<std::pair<std::uint32_t, std::uint64_t>> startedIn(const std::string& text);

  std::unique_ptr<Held> m_held;
  std::mutex m_appending;
};

} // namespace qm
