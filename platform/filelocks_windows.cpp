#include "platform/filelocks.h"

#include <algorithm>
#include <cstdint>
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

// An open file, closed when it goes; `removeFirst` is removed right before (the removal happens
// once the last handle to it closes).
struct Handle : FileLocks::Held {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::filesystem::path removeFirst;
  ~Handle() override {
    if (!removeFirst.empty()) {
      DeleteFileW(removeFirst.wstring().c_str());
    }
    if (handle != INVALID_HANDLE_VALUE) {
      CloseHandle(handle); // ends its lock
    }
  }
};

// Whether the process `processId` that was created at `created` (in 100 ns ticks) runs: a
// process of that id created at another time is a later one.
bool runs(std::uint32_t processId, std::uint64_t created) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, processId);
  if (process == nullptr) {
    return false;
  }
  FILETIME creation{};
  FILETIME exit{};
  FILETIME kernel{};
  FILETIME user{};
  const bool same = GetProcessTimes(process, &creation, &exit, &kernel, &user) &&
                    ((static_cast<std::uint64_t>(creation.dwHighDateTime) << 32) |
                     creation.dwLowDateTime) == created;
  const bool running = same && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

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
  std::string text;
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(open.handle, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    text.append(buffer, read);
  }
  OVERLAPPED at = pastTheEnd();
  if (!LockFileEx(open.handle, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    return text; // its run holds it
  }
  UnlockFileEx(open.handle, 0, 1, 0, &at);
  // Its run has ended: the programs started for it hold it while one of them runs.
  const auto started = startedIn(text);
  if (std::any_of(started.begin(), started.end(),
                  [](const auto& program) { return runs(program.first, program.second); })) {
    return text;
  }
  CloseHandle(open.handle);
  open.handle = INVALID_HANDLE_VALUE;
  DeleteFileW(file.wstring().c_str());
  return std::nullopt;
}

std::unique_ptr<FileLocks::Held> FileLocks::hold(const std::filesystem::path& file,
                                                 const std::string& text) {
  auto held = std::make_unique<Handle>();
  // Not removed by the system when the handle closes: the programs started for the run may hold
  // it after this program has ended (see share()). One that a kill leaves the next run removes.
  held->handle = CreateFileW(file.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held->handle == INVALID_HANDLE_VALUE) {
    refuseFolder(file.parent_path(), "Its lock file cannot be made.");
  }
  held->removeFirst = file;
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

int FileLocks::share(Held& held, const std::string& header) {
  // With this header another run waits a moment for the started programs (one that has just
  // ended is then seen to have ended).
  auto& file = static_cast<Handle&>(held);
  // The programs it lists hold it once this program has ended: it stays until they have ended.
  file.removeFirst.clear();
  OVERLAPPED at{};
  DWORD written = 0;
  if (!WriteFile(file.handle, header.data(), static_cast<DWORD>(header.size()), &written, &at)) {
    // Read as a run's own lock: another run stops at once instead of waiting for them.
  }
  return -1;
}

void FileLocks::append(Held& held, const std::string& text) {
  auto& file = static_cast<Handle&>(held);
  LARGE_INTEGER none{};
  DWORD written = 0;
  if (!SetFilePointerEx(file.handle, none, nullptr, FILE_END) ||
      !WriteFile(file.handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
    // Not noted: the locks end with this run, as they did before the note.
  }
}

long long FileLocks::processId() {
  return static_cast<long long>(GetCurrentProcessId());
}

} // namespace qm
