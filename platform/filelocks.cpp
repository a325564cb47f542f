#include "platform/filelocks.h"

#include "platform/error.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qm {
namespace {

// FNV-1a, 64 bits, as 16 hex digits: a short file name for any key.
std::string hashName(const std::string& key) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.lock", static_cast<unsigned long long>(hash));
  return name;
}

[[noreturn]] void refuseFolder(const std::filesystem::path& folder, const std::string& why) {
  throw UserError("Cannot use the folder of the encode locks \"" + folder.string() + "\". " + why);
}

// `text`: what the lock file holds, the holder's process id first.
[[noreturn]] void refuseHeld(const std::string& shown, const std::string& text) {
  const std::string holder = text.substr(0, text.find_first_not_of("0123456789"));
  throw UserError("Cannot encode to \"" + shown + "\": another run of Quillmere" +
                  (holder.empty() ? std::string() : " (process " + holder + ")") +
                  " encodes to it now. Nothing was written. Wait until that run has ended, or "
                  "cancel it.");
}

#ifdef _WIN32

std::filesystem::path lockFolder() {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(ec) / "quillmere-locks";
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    refuseFolder(folder, ec.message());
  }
  return folder;
}

#else

std::filesystem::path lockFolder() {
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

#endif

} // namespace

#ifdef _WIN32

struct FileLocks::Held {
  HANDLE file = INVALID_HANDLE_VALUE;
  ~Held() {
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file); // ends the lock
    }
  }
};

// The lock is on a byte far past the end, so that the process id at the start stays readable.
namespace {
OVERLAPPED pastTheEnd() {
  OVERLAPPED at{};
  at.OffsetHigh = 0x7fffffff;
  return at;
}
} // namespace

std::unique_ptr<FileLocks::Held> FileLocks::lock(const std::filesystem::path& file,
                                                 const std::string& shown) {
  auto held = std::make_unique<Held>();
  held->file = CreateFileW(file.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held->file == INVALID_HANDLE_VALUE) {
    refuseFolder(file.parent_path(), "Its lock file cannot be opened.");
  }
  OVERLAPPED at = pastTheEnd();
  if (!LockFileEx(held->file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    char text[32] = {};
    DWORD read = 0;
    ReadFile(held->file, text, sizeof text - 1, &read, nullptr);
    refuseHeld(shown, std::string(text, read));
  }
  const std::string pid = std::to_string(GetCurrentProcessId()) + "\n";
  DWORD written = 0;
  SetFilePointer(held->file, 0, nullptr, FILE_BEGIN);
  SetEndOfFile(held->file);
  WriteFile(held->file, pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr);
  return held;
}

#else

struct FileLocks::Held {
  int fd = -1;
  ~Held() {
    if (fd != -1) {
      ::close(fd); // ends the lock
    }
  }
};

std::unique_ptr<FileLocks::Held> FileLocks::lock(const std::filesystem::path& file,
                                                 const std::string& shown) {
  auto held = std::make_unique<Held>();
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

#endif

FileLocks::FileLocks(const std::vector<File>& files) {
  const std::filesystem::path folder = lockFolder();
  std::set<std::string> names;
  for (const File& file : files) {
    const std::string name = hashName(file.key);
    if (names.insert(name).second) {
      m_held.push_back(lock(folder / name, file.shown));
    }
  }
}

FileLocks::~FileLocks() = default;

} // namespace qm
