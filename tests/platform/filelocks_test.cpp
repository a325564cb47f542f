#include "platform/error.h"
#include "platform/filelocks.h"
#include "support/testsupport.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qm::test {
namespace {

// The files of the lock folder of this test: XDG_RUNTIME_DIR points into its own temporary
// folder, so that only its own locks are there.
struct LockFolder {
  TempDrives drives;
  std::filesystem::path runtime = drives.root() / "runtime";
  ScopedEnv env{"XDG_RUNTIME_DIR",
                (std::filesystem::create_directories(runtime), runtime.string())};

  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(runtime / "quillmere-locks", error)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
};

// The files of `pairs` pairs in C:\v: each pair's script, output and log.
std::vector<FileLocks::File> pairFiles(HostFiles& files, int pairs, const std::string& folder) {
  std::vector<FileLocks::File> locked;
  locked.reserve(static_cast<std::size_t>(pairs) * 3);
  for (int i = 0; i < pairs; ++i) {
    const std::string stem = folder + "p" + std::to_string(i) + "_LR";
    for (const std::string& path : {stem + ".mp4", stem + ".avs.log", stem + ".avs"}) {
      locked.push_back({path, files.lockKey(path)});
    }
  }
  return locked;
}

// Runs `body` in a child process with at most 1,024 open files (the usual default); returns
// what it says went wrong, empty when nothing did.
std::string inChildWithDefaultFileLimit(const std::function<std::string()>& body) {
  int report[2];
  if (::pipe(report) != 0) {
    return "no pipe";
  }
  const pid_t child = ::fork();
  if (child == 0) {
    rlimit limit{1024, 1024};
    std::string said = ::setrlimit(RLIMIT_NOFILE, &limit) == 0 ? "" : "no file limit";
    if (said.empty()) {
      try {
        said = body();
      } catch (const std::exception& error) {
        said = error.what();
      }
    }
    (void)!::write(report[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) {
    said.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return said;
}

// The locks of a run of 100,000 pairs (a script, an output and a log each) are taken within the
// usual limit of 1,024 open files, and released leaving no file.
TEST(FileLocks, AHundredThousandPairsWithinTheDefaultFileLimitLeaveNothing) {
  LockFolder folder;
  folder.drives.makeFolder("C:\\v");
  const auto locked = pairFiles(folder.drives.files(), 100000, "C:\\v\\");
  const std::string said = inChildWithDefaultFileLimit([&]() -> std::string {
    {
      const FileLocks locks(locked);
      // A second run over the last pair's output stops.
      try {
        const FileLocks again({locked.back()});
        return "a second lock of a held file was taken";
      } catch (const UserError&) {
      }
    }
    return "";
  });
  EXPECT_EQ(said, "");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{});
}

// A run killed while it holds its locks leaves its entry; the next run takes its files over and
// leaves nothing once it ends.
TEST(FileLocks, TheEntryOfAKilledRunIsTakenOver) {
  LockFolder folder;
  folder.drives.makeFolder("C:\\v");
  const auto locked = pairFiles(folder.drives.files(), 3, "C:\\v\\");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    const FileLocks locks(locked);
    (void)!::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  try {
    const FileLocks held(locked);
    ADD_FAILURE() << "the locks of a running process were taken";
  } catch (const UserError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot encode to \"C:\\v\\p0_LR.mp4\": another run of Quillmere (process " +
                  std::to_string(holder) +
                  ") encodes to it now. Nothing was written. Wait until that run has ended, or "
                  "cancel it.");
  }
  ::kill(holder, SIGKILL);
  int status = 0;
  ::waitpid(holder, &status, 0);
  { const FileLocks taken(locked); }
  EXPECT_EQ(folder.entries(), std::vector<std::string>{});
}

// One folder reached through a linked folder or a bind mount, a name in another letter case:
// one file, one lock.
TEST(FileLocks, AFileHasOneKeyByWhicheverPathItIsReached) {
  TempDrives drives;
  drives.makeFolder("C:\\v");
  drives.makeFolder("D:\\bound");
  std::filesystem::create_directory_symlink(drives.host("C:\\v"), drives.host("D:\\link"));
  HostFiles& files = drives.files();
  const std::string key = files.lockKey("C:\\v\\a_LR.avi");
  EXPECT_EQ(files.lockKey("C:\\v\\A_lr.AVI"), key);
  EXPECT_EQ(files.lockKey("D:\\link\\a_LR.avi"), key);
  EXPECT_NE(files.lockKey("C:\\v\\b_LR.avi"), key);
  if (::mount(drives.host("C:\\v").c_str(), drives.host("D:\\bound").c_str(), nullptr, MS_BIND,
              nullptr) != 0) {
    GTEST_SKIP() << "a bind mount cannot be made here (it needs root): only the linked folder "
                    "was tried";
  }
  const std::string bound = files.lockKey("D:\\bound\\a_lr.avi");
  ::umount2(drives.host("D:\\bound").c_str(), MNT_DETACH);
  EXPECT_EQ(bound, key);
}

} // namespace
} // namespace qm::test
