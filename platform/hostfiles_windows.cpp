#include "platform/hostfiles.h"
#include "platform/hostfiles_system.h"
#include "platform/nativetext_windows.h"

#include <cerrno>

#include <windows.h>

namespace qm {
namespace {

using hostfiles::cannotOpenShown;
using hostfiles::kDevice;
using hostfiles::kPipe;
using hostfiles::reason;
using hostfiles::tooLarge;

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

std::optional<std::string> whyNotARegularFile(const std::filesystem::path& path) {
  // Asking for the attributes alone reads nothing from a pipe or a device.
  const FileHandle file(openExisting(path, FILE_READ_ATTRIBUTES));
  if (file.get() == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  const DWORD type = GetFileType(file.get());
  if (type == FILE_TYPE_PIPE) {
    return std::string(kPipe);
  }
  if (type == FILE_TYPE_CHAR) {
    return std::string(kDevice);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (type != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info)) {
    return std::string("It is not a regular file.");
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return reason(EISDIR);
  }
  return std::nullopt;
}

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

namespace hostfiles {

long long currentProcessId() {
  return static_cast<long long>(GetCurrentProcessId());
}

bool mayStillRun(long long pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) {
    return GetLastError() != ERROR_INVALID_PARAMETER;
  }
  // A handle may still be had of a process that has ended but is not yet forgotten.
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

bool writeAllowed(const std::filesystem::path& host) {
  const DWORD attributes = GetFileAttributesW(host.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

NameLength nameLength(const std::filesystem::path& name) {
  return {name.wstring().size(), "characters"};
}

std::optional<std::string> fileIndexKey(const std::filesystem::path& host) {
  // The volume's serial number and the file's index name one file, whatever path reaches it.
  const FileHandle file(openExisting(host, 0));
  BY_HANDLE_FILE_INFORMATION info{};
  if (file.get() == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file.get(), &info)) {
    return std::nullopt;
  }
  const auto index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return "I" + std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(index);
}

} // namespace hostfiles

} // namespace qm
