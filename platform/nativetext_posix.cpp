#include "platform/nativetext.h"

#include <system_error>

namespace qm {

std::filesystem::path hostPathOf(const std::string& utf8) {
  return std::filesystem::path(utf8);
}

std::string utf8Of(const std::filesystem::path& hostPath) {
  return hostPath.string();
}

std::filesystem::path executableFolder(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    self = std::filesystem::absolute(argv0, ec);
  }
  return self.parent_path();
}

} // namespace qm
