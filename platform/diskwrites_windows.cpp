#include "platform/diskwrites.h"
#include "platform/nativetext_windows.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include <windows.h>

namespace qm {
namespace {

[[noreturn]] void fail(int error, const std::filesystem::path& path) {
  throw std::system_error(error, std::generic_category(), utf8Of(path));
}

// The file system's own calls, with UTF-16 names. The replace is one MoveFileExW, which the
// file system does at once: a reader sees the old file or the new one, never a part.
class SystemDiskWrites : public DiskWrites {
public:
  void createFile(const std::filesystem::path& path, std::string_view text) override {
    // CREATE_NEW: the file is created, never opened when it exists.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      fail(errnoOfWindowsError(GetLastError()), path);
    }
    std::size_t done = 0;
    DWORD error = 0;
    while (done < text.size() && error == 0) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 30));
      DWORD written = 0;
      if (!WriteFile(file, text.data() + done, chunk, &written, nullptr) || written == 0) {
        error = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
      }
      done += written;
    }
    if (error == 0 && !FlushFileBuffers(file)) {
      error = GetLastError();
    }
    if (!CloseHandle(file) && error == 0) {
      error = GetLastError();
    }
    if (error != 0) {
      fail(errnoOfWindowsError(error), path);
    }
  }

  void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (!MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      fail(errnoOfWindowsError(GetLastError()), to);
    }
  }
};

} // namespace

DiskWrites& systemDiskWrites() {
  static SystemDiskWrites writes;
  return writes;
}

} // namespace qm
