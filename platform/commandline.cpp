#include "platform/commandline.h"

#include "platform/error.h"
#include "platform/nativetext.h"
#include "platform/winpath.h"

#include <system_error>

namespace qm {
namespace {

// An argument that is a Windows path (on every system): absolute, with backslashes only.
bool isWindowsPath(const std::string& arg) {
  return winpath::IsAbsolute(arg) && arg.find('/') == std::string::npos;
}

} // namespace

std::filesystem::path absoluteHostPath(const std::string& path) {
  std::error_code ec;
  auto absolute = std::filesystem::absolute(hostPathOf(path), ec);
  if (ec) {
    throw UserError("Cannot find \"" + path + "\": the current folder is gone (" + ec.message() +
                    "). Give the path in full or start from a folder that exists.");
  }
  return absolute;
}

std::optional<std::string> windowsFormOf(const std::string& arg, const DriveMap& map) {
  if (isWindowsPath(arg)) {
    return commandline_system::formOfWindowsPath(arg, map);
  }
  if (arg.empty()) {
    return std::nullopt; // names no file; std::filesystem::absolute would throw
  }
  const auto host = absoluteHostPath(arg).lexically_normal();
  commandline_system::checkHostName(host);
  return map.toWindows(host);
}

} // namespace qm
