#include "platform/hostfiles.h"

#include "platform/error.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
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

} // namespace

HostFiles::HostFiles(DriveMap driveMap) : m_driveMap(std::move(driveMap)) {}

bool HostFiles::exists(const std::string& winPath) const {
  const auto host = m_driveMap.toHost(winPath);
  std::error_code ec;
  return host && std::filesystem::is_regular_file(*host, ec);
}

std::string HostFiles::readText(const std::string& winPath) const {
  const auto host = m_driveMap.toHost(winPath);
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
  const auto host = m_driveMap.toHost(winPath);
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
  static std::atomic<unsigned> counter{0};
  auto temporary = *host;
  temporary += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
      cannotCreate(winPath, reason(errno));
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) {
      const int error = errno;
      out.close();
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      cannotCreate(winPath, reason(error));
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, *host, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    cannotCreate(winPath, ec.message());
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
