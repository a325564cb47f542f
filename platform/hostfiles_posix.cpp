#include "platform/hostfiles.h"
#include "platform/hostfiles_system.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {
namespace {

using hostfiles::cannotOpenShown;
using hostfiles::kDevice;
using hostfiles::kPipe;
using hostfiles::reason;
using hostfiles::tooLarge;

// Why a file of mode `mode` that is not a regular file is not read.
std::string notAFile(mode_t mode) {
  if (S_ISDIR(mode)) {
    return reason(EISDIR);
  }
  if (S_ISFIFO(mode)) {
    return kPipe;
  }
  if (S_ISCHR(mode) || S_ISBLK(mode)) {
    return kDevice;
  }
  if (S_ISSOCK(mode)) {
    return "It is a socket, not a file.";
  }
  return "It is not a regular file.";
}

class FileDescriptor {
public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) {
      ::close(m_fd);
    }
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return m_fd; }

private:
  int m_fd;
};

} // namespace

std::optional<std::string> whyNotARegularFile(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return notAFile(info.st_mode);
}

std::string readHostText(const std::filesystem::path& path, const std::string& shown,
                         std::uintmax_t maxBytes, ReadableKinds kinds) {
  const auto fail = [&](const std::string& why) { cannotOpenShown(shown, why); };
  const auto readable = [&](mode_t mode) {
    return S_ISREG(mode) || (S_ISFIFO(mode) && kinds == ReadableKinds::FilesAndPipes);
  };
  // The kind is checked before the file is opened (opening some devices does something) and
  // again on what was opened, which a rename in between may have changed.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    fail(reason(errno));
  }
  if (!readable(info.st_mode)) {
    fail(notAFile(info.st_mode));
  }
  // A pipe is read as its writer writes: its reads wait.
  const int wait = S_ISFIFO(info.st_mode) ? 0 : O_NONBLOCK;
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | wait | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    fail(reason(errno));
  }
  if (::fstat(fd.get(), &info) != 0) {
    fail(reason(errno));
  }
  if (!readable(info.st_mode)) {
    fail(notAFile(info.st_mode));
  }
  if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    fail(tooLarge(maxBytes));
  }
  std::string text;
  text.reserve(S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0);
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      fail(reason(errno));
    }
    if (n == 0) {
      break;
    }
    // The file may grow while it is read, and a pipe's size is known only at its end.
    if (text.size() + static_cast<std::size_t>(n) > maxBytes) {
      fail(tooLarge(maxBytes));
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

namespace hostfiles {

long long currentProcessId() {
  return static_cast<long long>(::getpid());
}

bool mayStillRun(long long pid) {
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

bool writeAllowed(const std::filesystem::path& host) {
  return ::access(host.c_str(), W_OK) == 0;
}

NameLength nameLength(const std::filesystem::path& name) {
  return {name.string().size(), "bytes"};
}

std::optional<std::string> fileIndexKey(const std::filesystem::path& host) {
  struct stat info {};
  if (::stat(host.c_str(), &info) != 0) {
    return std::nullopt;
  }
  return "I" + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

} // namespace hostfiles

} // namespace qm
