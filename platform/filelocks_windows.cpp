#include "platform/filelocks.h"

#include <system_error>

#include <windows.h>

namespace qm {
namespace {

// The lock is on a byte far past the end, so that the text stays readable.
OVERLAPPED pastTheEnd() {
  OVERLAPPED at{};
  at.OffsetHigh = 0x7fffffff;
  return at;
}

struct Handle : FileLocks::Held {
  HANDLE handle = INVALID_HANDLE_VALUE;
  ~Handle() override {
    if (handle != INVALID_HANDLE_VALUE) {
      CloseHandle(handle); // ends its lock; a lock file made to go on closing goes
    }
  }
};

struct OwnedMutex : FileLocks::Held {
  HANDLE mutex = nullptr;
  ~OwnedMutex() override {
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
};

} // namespace

std::filesystem::path FileLocks::lockFolder() {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(ec) / "quillmere-locks";
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    refuseFolder(folder, ec.message());
  }
  return folder;
}

std::unique_ptr<FileLocks::Held> FileLocks::lockWhole(const std::filesystem::path& folder) {
  // A folder cannot be locked as a file is: a mutex of this session named after it stands in.
  // The system gives it to the next waiter when its owner ends in any way.
  std::wstring name =
      L"Local\\quillmere-locks-" + std::to_wstring(keyHash(folder.lexically_normal().string()));
  auto held = std::make_unique<OwnedMutex>();
  held->mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  if (held->mutex == nullptr) {
    refuseFolder(folder, std::system_category().message(static_cast<int>(GetLastError())));
  }
  const DWORD waited = WaitForSingleObject(held->mutex, INFINITE);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(held->mutex);
    held->mutex = nullptr;
    refuseFolder(folder, std::system_category().message(static_cast<int>(GetLastError())));
  }
  return held;
}

std::optional<std::string> FileLocks::readHeld(const std::filesystem::path& file) {
  Handle open;
  open.handle = CreateFileW(file.wstring().c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (open.handle == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  OVERLAPPED at = pastTheEnd();
  if (LockFileEx(open.handle, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    // No run holds it (a lock file of an earlier version, or one that was not made to go).
    UnlockFileEx(open.handle, 0, 1, 0, &at);
    CloseHandle(open.handle);
    open.handle = INVALID_HANDLE_VALUE;
    DeleteFileW(file.wstring().c_str());
    return std::nullopt;
  }
  std::string text;
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(open.handle, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    text.append(buffer, read);
  }
  return text;
}

std::unique_ptr<FileLocks::Held> FileLocks::hold(const std::filesystem::path& file,
                                                 const std::string& text) {
  auto held = std::make_unique<Handle>();
  // The system removes it when its last handle closes, also when this process is killed.
  held->handle =
      CreateFileW(file.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (held->handle == INVALID_HANDLE_VALUE) {
    refuseFolder(file.parent_path(), "Its lock file cannot be made.");
  }
  OVERLAPPED at = pastTheEnd();
  if (!LockFileEx(held->handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                  &at)) {
    refuseFolder(file.parent_path(), "Its lock file cannot be locked.");
  }
  DWORD written = 0;
  if (!WriteFile(held->handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
      written != text.size()) {
    refuseFolder(file.parent_path(), "Its lock file cannot be written.");
  }
  return held;
}

int FileLocks::share(Held&) {
  return -1;
}

long long FileLocks::processId() {
  return static_cast<long long>(GetCurrentProcessId());
}

} // namespace qm
