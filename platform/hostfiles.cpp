#include "platform/hostfiles.h"

#include "platform/error.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace qm {
namespace {

std::string reason(int error) {
  return std::strerror(error);
}

[[noreturn]] void cannotOpen(const std::string& winPath, const std::string& why) {
  throw UserError("Cannot open file \"" + winPath + "\". " + why);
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

std::string HostFiles::readText(const std::string& winPath) const {
  const auto host = hostPath(m_driveMap, winPath, cannotOpen);
  if (!host) {
    cannotOpen(winPath, "The drive of the path is not known.");
  }
  std::error_code ec;
  if (std::filesystem::is_directory(*host, ec)) {
    cannotOpen(winPath, reason(EISDIR));
  }
  std::ifstream in(*host, std::ios::binary);
  if (!in) {
    cannotOpen(winPath, reason(errno));
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    cannotOpen(winPath, reason(errno));
  }
  return text.str();
}

LineBuffer HostFiles::readLines(const std::string& winPath) const {
  return LineBuffer::fromText(readText(winPath));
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
  if (!statError && std::filesystem::is_regular_file(status)) {
    using std::filesystem::perms;
    const bool writable =
        (status.permissions() & (perms::owner_write | perms::group_write | perms::others_write)) !=
        perms::none;
    if (!writable || ::access(host->c_str(), W_OK) != 0) {
      cannotCreate(winPath, reason(EACCES));
    }
  }
  // The temporary name is short, so that it fits wherever the target's name fits.
  static std::atomic<unsigned> counter{0};
  const std::string stem = "~qm" + std::to_string(::getpid()) + "-";
  std::filesystem::path temporary;
  for (int attempt = 1;; ++attempt) {
    temporary = host->parent_path() / (stem + std::to_string(counter++) + ".tmp");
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

void HostFiles::setWriteListener(std::function<void(const std::string&)> listener) {
  m_listener = std::move(listener);
}

} // namespace qm
