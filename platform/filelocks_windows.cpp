#include "platform/filelocks.h"

#include <system_error>

#include <windows.h>

namespace qm {

std::filesystem::path FileLocks::lockFolder() {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(ec) / "quillmere-locks";
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    refuseFolder(folder, ec.message());
  }
  return folder;
}

struct FileLocks::SystemHeld : Held {
  HANDLE file = INVALID_HANDLE_VALUE;
  ~SystemHeld() override {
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
  auto held = std::make_unique<SystemHeld>();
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

} // namespace qm
