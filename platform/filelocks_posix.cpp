#include "platform/filelocks.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {
namespace {

// An open file, closed when it goes; `removeFirst` is removed right before.
struct OpenFile : FileLocks::Held {
  int fd = -1;
  std::filesystem::path removeFirst;
  ~OpenFile() override {
    if (!removeFirst.empty()) {
      ::unlink(removeFirst.c_str());
    }
    if (fd != -1) {
      ::close(fd); // ends its lock
    }
  }
};

int lockWaiting(int fd, int operation) {
  int result = 0;
  while ((result = ::flock(fd, operation)) != 0 && errno == EINTR) {
  }
  return result;
}

} // namespace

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

std::unique_ptr<FileLocks::Held> FileLocks::lockWhole(const std::filesystem::path& folder) {
  auto held = std::make_unique<OpenFile>();
  held->fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (held->fd == -1 || lockWaiting(held->fd, LOCK_EX) != 0) {
    refuseFolder(folder, std::strerror(errno));
  }
  return held;
}

std::optional<std::string> FileLocks::readHeld(const std::filesystem::path& file) {
  OpenFile open;
  open.fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (open.fd == -1) {
    return std::nullopt; // gone, or no lock file of this program
  }
  struct stat info {};
  if (::fstat(open.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  if (::flock(open.fd, LOCK_SH | LOCK_NB) == 0) {
    // No run holds it: its process ended without letting go.
    ::unlink(file.c_str());
    return std::nullopt;
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(open.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

std::unique_ptr<FileLocks::Held> FileLocks::hold(const std::filesystem::path& file,
                                                 const std::string& text) {
  auto held = std::make_unique<OpenFile>();
  held->fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (held->fd == -1) {
    refuseFolder(file.parent_path(),
                 std::string("Its lock file cannot be made: ") + std::strerror(errno));
  }
  held->removeFirst = file;
  if (::flock(held->fd, LOCK_EX | LOCK_NB) != 0) {
    refuseFolder(file.parent_path(),
                 std::string("Its lock file cannot be locked: ") + std::strerror(errno));
  }
  for (std::size_t at = 0; at < text.size();) {
    const ssize_t n = ::write(held->fd, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      refuseFolder(file.parent_path(),
                   std::string("Its lock file cannot be written: ") + std::strerror(errno));
    }
    at += static_cast<std::size_t>(n);
  }
  return held;
}

int FileLocks::share(Held& held, const std::string& header) {
  // With this header another run waits a moment for the started programs (one that has just
  // ended lets go when its watcher ends).
  auto& file = static_cast<OpenFile&>(held);
  // A watcher that holds it may outlive this program: the file stays for as long as it runs.
  file.removeFirst.clear();
  if (::pwrite(file.fd, header.data(), header.size(), 0) < 0) {
    // Read as a run's own lock: another run stops at once instead of waiting for it.
  }
  return file.fd;
}

void FileLocks::append(Held& held, const std::string& text) {
  auto& file = static_cast<OpenFile&>(held);
  const off_t end = ::lseek(file.fd, 0, SEEK_END);
  if (end < 0 || ::pwrite(file.fd, text.data(), text.size(), end) < 0) {
    // Not noted: the lock ends with this run, as it would without the note.
  }
}

long long FileLocks::processId() {
  return static_cast<long long>(::getpid());
}

} // namespace qm
