#include "platform/hostfiles.h"

#include "platform/error.h"
#include "platform/filenames.h"

#include "platform/nativetext.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qm {
namespace {

std::string reason(int error) {
  return std::strerror(error);
}

[[noreturn]] void cannotOpenShown(const std::string& shown, const std::string& why) {
  throw UserError("Cannot open file " + shown + ". " + why);
}

[[noreturn]] void cannotOpen(const std::string& winPath, const std::string& why) {
  cannotOpenShown("\"" + winPath + "\"", why);
}

[[noreturn]] void cannotCreate(const std::string& winPath, const std::string& why) {
  throw UserError("Cannot create file \"" + winPath + "\". " + why);
}

// The host path of `winPath`, when a drive holds it. The host cuts a name at a NUL byte, so a
// path holding one would reach another file: it is refused with `fail`, naming the path with
// its NUL written as "\0" (a message ends at a NUL).
template <typename Fail>
std::optional<std::filesystem::path> hostPath(const DriveMap& map, const std::string& winPath,
                                              Fail fail) {
  if (winPath.find('\0') != std::string::npos) {
    std::string shown;
    for (const char c : winPath) {
      shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    }
    fail(shown, "The file name holds a NUL character.");
  }
  return map.toHost(winPath);
}

long long currentProcessId() {
#ifdef _WIN32
  return static_cast<long long>(GetCurrentProcessId());
#else
  return static_cast<long long>(::getpid());
#endif
}

// False only when no process `pid` runs: a process that runs (or that this user may not look
// at) may still be writing its temporary file.
bool mayStillRun(long long pid) {
#ifdef _WIN32
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) {
    return GetLastError() != ERROR_INVALID_PARAMETER;
  }
  // A handle may still be had of a process that has ended but is not yet forgotten.
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
#else
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
#endif
}

// The file may be written by this user. On Windows the read-only attribute says so; elsewhere
// access() is asked besides the permission bits.
bool writeAllowed(const std::filesystem::path& host) {
#ifdef _WIN32
  const DWORD attributes = GetFileAttributesW(host.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0;
#else
  return ::access(host.c_str(), W_OK) == 0;
#endif
}

// Why a file is not read: a pipe or a device, which could keep the reader waiting, or a file
// above the size its kind may have.
const char* const kPipe = "It is a pipe, not a file: reading it could wait for ever.";
const char* const kDevice = "It is a device, not a file: reading it might never end.";

std::string tooLarge(std::uintmax_t maxBytes) {
  return "It is larger than " + std::to_string(maxBytes) +
         " bytes, the most a file of this kind may hold here.";
}

} // namespace

HostFiles::HostFiles(DriveMap driveMap, DiskWrites& writes)
    : m_driveMap(std::move(driveMap)), m_writes(&writes) {}

bool HostFiles::exists(const std::string& winPath) const {
  if (winPath.find('\0') != std::string::npos) {
    return false;
  }
  const auto host = m_driveMap.toHost(winPath);
  std::error_code ec;
  return host && std::filesystem::is_regular_file(*host, ec);
}

bool HostFiles::present(const std::string& winPath) const {
  if (winPath.find('\0') != std::string::npos) {
    return false;
  }
  const auto host = m_driveMap.toHost(winPath);
  std::error_code ec;
  return host && std::filesystem::exists(std::filesystem::status(*host, ec));
}

std::optional<std::string> HostFiles::whyNotWritable(const std::string& winPath) const {
  const auto host = m_driveMap.toHost(winPath);
  if (!host || winPath.find('\0') != std::string::npos) {
    return std::nullopt; // the write says why
  }
  constexpr std::size_t kMaxName = 255;
#ifdef _WIN32
  const std::size_t length = host->filename().wstring().size();
  const char* unit = "characters";
#else
  const std::size_t length = host->filename().string().size();
  const char* unit = "bytes";
#endif
  if (length > kMaxName) {
    return "Its name is " + std::to_string(length) + " " + unit +
           " long, and a name holds at most " + std::to_string(kMaxName) + ".";
  }
  std::error_code ec;
  const auto status = std::filesystem::status(*host, ec);
  if (ec || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) {
    return std::nullopt;
  }
  return std::filesystem::is_directory(status)
             ? "A folder of that name is there."
             : "Something that is not a file (a pipe or a device) is there.";
}

#ifdef _WIN32

namespace {

std::string windowsReason(DWORD error) {
  return reason(errnoOfWindowsError(error));
}

class FileHandle {
public:
  explicit FileHandle(HANDLE handle) : m_handle(handle) {}
  ~FileHandle() {
    if (m_handle != INVALID_HANDLE_VALUE) {
      CloseHandle(m_handle);
    }
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return m_handle; }

private:
  HANDLE m_handle;
};

// Opens `path` for reading its attributes only (a folder too), or for reading its bytes.
HANDLE openExisting(const std::filesystem::path& path, DWORD access) {
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

} // namespace

std::string readHostText(const std::filesystem::path& path, const std::string& shown,
                         std::uintmax_t maxBytes, ReadableKinds kinds) {
  const auto fail = [&](const std::string& why) { cannotOpenShown(shown, why); };
  // A device name ("CON", "NUL", "COM1") opens a device, not a file: its kind is checked on the
  // handle before anything is read.
  const FileHandle file(openExisting(path, GENERIC_READ));
  if (file.get() == INVALID_HANDLE_VALUE) {
    fail(windowsReason(GetLastError()));
  }
  const DWORD type = GetFileType(file.get());
  const bool pipe = type == FILE_TYPE_PIPE;
  if (pipe && kinds != ReadableKinds::FilesAndPipes) {
    fail(kPipe);
  }
  if (type == FILE_TYPE_CHAR) {
    fail(kDevice);
  }
  std::uintmax_t size = 0;
  if (!pipe) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (type != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info)) {
      fail("It is not a regular file.");
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      fail(reason(EISDIR));
    }
    size = (static_cast<std::uintmax_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > maxBytes) {
      fail(tooLarge(maxBytes));
    }
  }
  std::string text;
  text.reserve(static_cast<std::size_t>(size));
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) {
      // A pipe whose writer has closed it is at its end.
      if (pipe && GetLastError() == ERROR_BROKEN_PIPE) {
        break;
      }
      fail(windowsReason(GetLastError()));
    }
    if (n == 0) {
      break;
    }
    // The file may grow while it is read, and a pipe's size is known only at its end.
    if (text.size() + n > maxBytes) {
      fail(tooLarge(maxBytes));
    }
    text.append(buffer, n);
  }
  return text;
}

#else

namespace {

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

#endif

std::string HostFiles::readText(const std::string& winPath, std::uintmax_t maxBytes) const {
  const auto host = hostPath(m_driveMap, winPath, cannotOpen);
  if (!host) {
    cannotOpen(winPath, "The drive of the path is not known.");
  }
  return readHostText(*host, "\"" + winPath + "\"", maxBytes, ReadableKinds::Files);
}

LineBuffer HostFiles::readLines(const std::string& winPath, std::uintmax_t maxBytes) const {
  return LineBuffer::fromText(readText(winPath, maxBytes));
}

std::vector<std::string> HostFiles::identityKeys(const std::string& winPath) const {
  std::vector<std::string> keys{"W" + filenames::WindowsKey(winPath)};
  if (winPath.find('\0') != std::string::npos) {
    return keys;
  }
  const auto host = m_driveMap.toHost(winPath);
  if (!host) {
    return keys;
  }
  const std::string folder = utf8Of(host->parent_path());
  auto resolved = m_resolvedFolders.find(folder);
  if (resolved == m_resolvedFolders.end()) {
    std::error_code ec;
    const auto canonical = std::filesystem::weakly_canonical(host->parent_path(), ec);
    resolved = m_resolvedFolders
                   .emplace(folder,
                            ec ? utf8Of(host->parent_path().lexically_normal()) : utf8Of(canonical))
                   .first;
  }
  // Wine finds a name in a host folder without regard to letter case.
  keys.push_back("H" + resolved->second + "/" + filenames::WindowsKey(utf8Of(host->filename())));
#ifdef _WIN32
  // The volume's serial number and the file's index name one file, whatever path reaches it.
  const FileHandle file(openExisting(*host, 0));
  BY_HANDLE_FILE_INFORMATION info{};
  if (file.get() != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file.get(), &info)) {
    const auto index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    keys.push_back("I" + std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(index));
  }
#else
  struct stat info {};
  if (::stat(host->c_str(), &info) == 0) {
    keys.push_back("I" + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino));
  }
#endif
  return keys;
}

std::string HostFiles::lockKey(const std::string& winPath) const {
  const std::vector<std::string> keys = identityKeys(winPath);
  for (const std::string& key : keys) {
    if (key.starts_with("H")) {
      return key;
    }
  }
  return keys.front();
}

void HostFiles::removeStaleTemporaries(const std::filesystem::path& folder) {
  if (!m_foldersCleaned.insert(folder).second) {
    return;
  }
  std::error_code ec;
  std::filesystem::directory_iterator entries(folder, ec);
  if (ec) {
    return;
  }
  const auto self = currentProcessId();
  for (const auto& entry : entries) {
    // Only names this program gives its temporaries: "~qm" <pid> "-" <number> ".tmp".
    const std::string name = utf8Of(entry.path().filename());
    if (!name.starts_with("~qm") || !name.ends_with(".tmp")) {
      continue;
    }
    const std::string middle = name.substr(3, name.size() - 7);
    const auto dash = middle.find('-');
    const auto digits = [](const std::string& text) {
      return !text.empty() && text.size() <= 18 &&
             text.find_first_not_of("0123456789") == std::string::npos;
    };
    if (dash == std::string::npos || !digits(middle.substr(0, dash)) ||
        !digits(middle.substr(dash + 1))) {
      continue;
    }
    const long long pid = std::stoll(middle.substr(0, dash));
    if (pid == self || pid <= 0 || pid > 0x7FFFFFFF) {
      continue;
    }
    if (mayStillRun(pid)) {
      continue;
    }
    std::error_code kindError;
    if (entry.symlink_status(kindError).type() == std::filesystem::file_type::regular) {
      std::error_code ignored;
      std::filesystem::remove(entry.path(), ignored);
    }
  }
}

void HostFiles::writeText(const std::string& winPath, const std::string& text) {
  const auto host = hostPath(m_driveMap, winPath, cannotCreate);
  if (!host || !host->has_filename()) {
    cannotCreate(winPath, "The drive of the path is not known.");
  }
  // A read-only file is not replaced, as on Windows, although a rename would succeed here.
  // The permission bits are tested too, since access() grants everything to root.
  std::error_code statError;
  const auto status = std::filesystem::status(*host, statError);
  // A folder is never replaced; Windows would only say that access is denied.
  if (!statError && std::filesystem::is_directory(status)) {
    cannotCreate(winPath, reason(EISDIR));
  }
  if (!statError && std::filesystem::is_regular_file(status)) {
    using std::filesystem::perms;
    const bool writable =
        (status.permissions() & (perms::owner_write | perms::group_write | perms::others_write)) !=
        perms::none;
    if (!writable || !writeAllowed(*host)) {
      cannotCreate(winPath, reason(EACCES));
    }
  }
  removeStaleTemporaries(host->parent_path());
  // The temporary name is short, so that it fits wherever the target's name fits.
  static std::atomic<unsigned> counter{0};
  const std::string stem = "~qm" + std::to_string(currentProcessId()) + "-";
  std::filesystem::path temporary;
  for (int attempt = 1;; ++attempt) {
    temporary = host->parent_path() / hostPathOf(stem + std::to_string(counter++) + ".tmp");
    try {
      m_writes->createFile(temporary, text);
      break;
    } catch (const std::system_error& e) {
      // A file of that name that is not ours is left alone; the next number is tried.
      if (e.code() == std::errc::file_exists && attempt < 100) {
        continue;
      }
      if (e.code() != std::errc::file_exists) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
      }
      cannotCreate(winPath, reason(e.code().value()));
    }
  }
  try {
    m_writes->replaceFile(temporary, *host);
  } catch (const std::system_error& e) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    cannotCreate(winPath, reason(e.code().value()));
  }
  if (m_listener) {
    m_listener(winPath);
  }
}

void HostFiles::writeLines(const std::string& winPath, const LineBuffer& lines) {
  writeText(winPath, lines.toText());
}

void HostFiles::beginRun() {
  m_foldersCleaned.clear();
  m_resolvedFolders.clear();
}

void HostFiles::setWriteListener(std::function<void(const std::string&)> listener) {
  m_listener = std::move(listener);
}

} // namespace qm
