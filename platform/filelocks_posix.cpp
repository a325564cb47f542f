#include "platform/filelocks.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

std::filesystem::path FileLocks::lockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::filesystem::path folder =
      runtime != nullptr && *runtime == '/'
          ? std::filesystem::path(runtime) / "quillmere-locks"
          : std::filesystem::path("/tmp") / ("quillmere-locks-" + std::to_string(::getuid()));
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    refuseFolder(folder, std::strerror(errno));
  }
  // A folder of another user, or a link, could let that user hold or fake the locks.
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) {
    refuseFolder(folder, std::strerror(errno));
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
    refuseFolder(folder, "It is not a folder of this user.");
  }
  return folder;
}

struct FileLocks::SystemHeld : Held {
  int fd = -1;
  ~SystemHeld() override {
    if (fd != -1) {
      ::close(fd); // ends the lock
    }
  }
};

std::unique_ptr<FileLocks::Held> FileLocks::lock(const std::filesystem::path& file,
                                                 const std::string& shown) {
  auto held = std::make_unique<SystemHeld>();
  held->fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (held->fd == -1) {
    refuseFolder(file.parent_path(),
                 std::string("Its lock file cannot be opened: ") + std::strerror(errno));
  }
  if (::flock(held->fd, LOCK_EX | LOCK_NB) != 0) {
    char text[32] = {};
    const ssize_t n = ::pread(held->fd, text, sizeof text - 1, 0);
    refuseHeld(shown, std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0));
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(held->fd, 0) != 0 || ::pwrite(held->fd, pid.data(), pid.size(), 0) < 0) {
    // The lock holds without the process id; only the message would lack it.
  }
  return held;
}

} // namespace qm
