#include "platform/diskwrites.h"
#include "platform/nativetext.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace qm {
namespace {

[[noreturn]] void fail(int error, const std::filesystem::path& path) {
  throw std::system_error(error, std::generic_category(), utf8Of(path));
}

class SystemDiskWrites : public DiskWrites {
public:
  void createFile(const std::filesystem::path& path, std::string_view text) override {
    // "x": the file is created, never opened when it exists, so no one else's file is replaced.
    std::FILE* raw = std::fopen(path.string().c_str(), "wbx");
    if (raw == nullptr) {
      fail(errno, path);
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(raw, &std::fclose);
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size() ||
        std::fflush(file.get()) != 0) {
      fail(errno != 0 ? errno : EIO, path);
    }
    if (std::fclose(file.release()) != 0) {
      fail(errno != 0 ? errno : EIO, path);
    }
  }

  void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) override {
    std::filesystem::rename(from, to);
  }
};

} // namespace

DiskWrites& systemDiskWrites() {
  static SystemDiskWrites writes;
  return writes;
}

} // namespace qm
