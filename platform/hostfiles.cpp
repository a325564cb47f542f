#include "platform/hostfiles.h"

#include "platform/error.h"
#include "platform/filenames.h"
#include "platform/hostfiles_system.h"
#include "platform/nativetext.h"
#include "platform/winpath.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>

namespace qm {

namespace hostfiles {

std::string reason(int error) {
  return std::strerror(error);
}

void cannotOpenShown(const std::string& shown, const std::string& why) {
  throw UserError("Cannot open file " + shown + ". " + why);
}

std::string tooLarge(std::uintmax_t maxBytes) {
  return "It is larger than " + std::to_string(maxBytes) +
         " bytes, the most a file of this kind may hold here.";
}

} // namespace hostfiles

namespace {

using hostfiles::currentProcessId;
using hostfiles::reason;

[[noreturn]] void cannotOpen(const std::string& winPath, const std::string& why) {
  hostfiles::cannotOpenShown("\"" + winPath + "\"", why);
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

bool HostFiles::present(const std::string& winPath) const {
  if (winPath.find('\0') != std::string::npos) {
    return false;
  }
  const auto host = m_driveMap.toHost(winPath);
  std::error_code ec;
  return host && std::filesystem::exists(std::filesystem::status(*host, ec));
}

std::optional<std::string> HostFiles::notAWindowsProgram(const std::string& winPath) const {
  if (winPath.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  const auto host = m_driveMap.toHost(winPath);
  std::error_code ec;
  const auto status = host ? std::filesystem::status(*host, ec) : std::filesystem::file_status();
  if (!host || !std::filesystem::exists(status)) {
    return std::nullopt;
  }
  if (std::filesystem::is_directory(status)) {
    return "a folder";
  }
  if (!std::filesystem::is_regular_file(status)) {
    return "not a file (a pipe or a device)";
  }
  // Only the first bytes tell, so a large file is not read whole.
  std::ifstream in(*host, std::ios::binary);
  char head[4] = {};
  in.read(head, sizeof head);
  const std::string start(head, static_cast<std::size_t>(in.gcount()));
  if (!in && in.gcount() == 0 && !in.eof()) {
    return "a file that cannot be read";
  }
  if (start.starts_with("MZ")) {
    return std::nullopt;
  }
  if (start.empty()) {
    return "an empty file";
  }
  if (start == "\x7f"
               "ELF") {
    return "a Linux program (ELF)";
  }
  if (start.starts_with("#!")) {
    return "a script (it starts with #!)";
  }
  return "not a program (it does not start with \"MZ\", as a Windows program does)";
}

std::optional<HostFiles::Opened> HostFiles::openedAs(const std::string& winPath) const {
  if (winPath.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  const auto host = m_driveMap.toHost(winPath);
  if (!host) {
    return std::nullopt;
  }
  const std::filesystem::path folder = host->parent_path();
  auto names = m_folderNames.find(folder);
  if (names == m_folderNames.end()) {
    std::unordered_map<std::string, std::vector<std::string>> listed;
    std::error_code listError;
    for (const auto& entry : std::filesystem::directory_iterator(folder, listError)) {
      const std::string name = utf8Of(entry.path().filename());
      listed[filenames::WindowsKey(name)].push_back(name);
    }
    names = m_folderNames.emplace(folder, std::move(listed)).first;
  }
  std::error_code ec;
  const std::string exact = utf8Of(host->filename());
  const auto found = names->second.find(filenames::WindowsKey(exact));
  if (found != names->second.end()) {
    // The name itself when the folder holds it (a system that tells letter case apart may hold
    // several variants), else the variant that is there: a system that ignores letter case
    // finds the file by either name, but the user knows it by the one on the disk.
    const auto& variants = found->second;
    const std::string& onDisk = std::find(variants.begin(), variants.end(), exact) != variants.end()
                                    ? exact
                                    : variants.front();
    const auto status = std::filesystem::symlink_status(folder / hostPathOf(onDisk), ec);
    if (!ec && std::filesystem::exists(status)) {
      return Opened{winpath::Folder(winPath) + onDisk, std::filesystem::is_symlink(status)};
    }
  }
  // A folder that cannot be listed still answers for the name itself.
  const auto status = std::filesystem::symlink_status(*host, ec);
  if (!ec && std::filesystem::exists(status)) {
    return Opened{winPath, std::filesystem::is_symlink(status)};
  }
  return std::nullopt;
}

std::optional<std::string> HostFiles::whyNotWritable(const std::string& winPath) const {
  const auto host = m_driveMap.toHost(winPath);
  if (!host || winPath.find('\0') != std::string::npos) {
    return std::nullopt; // the write says why
  }
  constexpr std::size_t kMaxName = 255;
  const auto [length, unit] = hostfiles::nameLength(host->filename());
  if (length > kMaxName) {
    return "Its name is " + std::to_string(length) + " " + unit +
           " long, and a name holds at most " + std::to_string(kMaxName) + ".";
  }
  std::error_code ec;
  const auto status = std::filesystem::status(*host, ec);
  if (ec || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) {
    return std::nullopt;
  }
  return std::filesystem::is_directory(status)
             ? "A folder of that name is there."
             : "Something that is not a file (a pipe or a device) is there.";
}

std::string HostFiles::readText(const std::string& winPath, std::uintmax_t maxBytes) const {
  const auto host = hostPath(m_driveMap, winPath, cannotOpen);
  if (!host) {
    cannotOpen(winPath, "The drive of the path is not known.");
  }
  return readHostText(*host, "\"" + winPath + "\"", maxBytes, ReadableKinds::Files);
}

LineBuffer HostFiles::readLines(const std::string& winPath, std::uintmax_t maxBytes) const {
  return LineBuffer::fromText(readText(winPath, maxBytes));
}

std::vector<std::string> HostFiles::identityKeys(const std::string& winPath) const {
  std::vector<std::string> keys{"W" + filenames::WindowsKey(winPath)};
  if (winPath.find('\0') != std::string::npos) {
    return keys;
  }
  const auto host = m_driveMap.toHost(winPath);
  if (!host) {
    return keys;
  }
  const std::string folder = utf8Of(host->parent_path());
  auto resolved = m_resolvedFolders.find(folder);
  if (resolved == m_resolvedFolders.end()) {
    std::error_code ec;
    const auto canonical = std::filesystem::weakly_canonical(host->parent_path(), ec);
    resolved = m_resolvedFolders
                   .emplace(folder,
                            ec ? utf8Of(host->parent_path().lexically_normal()) : utf8Of(canonical))
                   .first;
  }
  // Wine finds a name in a host folder without regard to letter case.
  keys.push_back("H" + resolved->second + "/" + filenames::WindowsKey(utf8Of(host->filename())));
  if (auto index = hostfiles::fileIndexKey(*host)) {
    keys.push_back(std::move(*index));
  }
  return keys;
}

std::string HostFiles::lockKey(const std::string& winPath) const {
  if (winPath.find('\0') == std::string::npos) {
    if (const auto host = m_driveMap.toHost(winPath)) {
      const std::string folder = utf8Of(host->parent_path());
      auto known = m_folderIdentities.find(folder);
      if (known == m_folderIdentities.end()) {
        known =
            m_folderIdentities.emplace(folder, hostfiles::fileIndexKey(host->parent_path())).first;
      }
      if (known->second) {
        return "L" + *known->second + "/" + filenames::WindowsKey(utf8Of(host->filename()));
      }
    }
  }
  const std::vector<std::string> keys = identityKeys(winPath);
  for (const std::string& key : keys) {
    if (key.starts_with("H")) {
      return key;
    }
  }
  return keys.front();
}

void HostFiles::removeStaleTemporaries(const std::filesystem::path& folder) {
  if (!m_foldersCleaned.insert(folder).second) {
    return;
  }
  std::error_code ec;
  std::filesystem::directory_iterator entries(folder, ec);
  if (ec) {
    return;
  }
  const auto self = currentProcessId();
  for (const auto& entry : entries) {
    // Only names this program gives its temporaries: "~qm" <pid> "-" <number> ".tmp".
    const std::string name = utf8Of(entry.path().filename());
    if (!name.starts_with("~qm") || !name.ends_with(".tmp")) {
      continue;
    }
    const std::string middle = name.substr(3, name.size() - 7);
    const auto dash = middle.find('-');
    const auto digits = [](const std::string& text) {
      return !text.empty() && text.size() <= 18 &&
             text.find_first_not_of("0123456789") == std::string::npos;
    };
    if (dash == std::string::npos || !digits(middle.substr(0, dash)) ||
        !digits(middle.substr(dash + 1))) {
      continue;
    }
    const long long pid = std::stoll(middle.substr(0, dash));
    if (pid == self || pid <= 0 || pid > 0x7FFFFFFF) {
      continue;
    }
    if (hostfiles::mayStillRun(pid)) {
      continue;
    }
    std::error_code kindError;
    if (entry.symlink_status(kindError).type() == std::filesystem::file_type::regular) {
      std::error_code ignored;
      std::filesystem::remove(entry.path(), ignored);
    }
  }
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
  // A folder is never replaced; Windows would only say that access is denied.
  if (!statError && std::filesystem::is_directory(status)) {
    cannotCreate(winPath, reason(EISDIR));
  }
  if (!statError && std::filesystem::is_regular_file(status)) {
    using std::filesystem::perms;
    const bool writable =
        (status.permissions() & (perms::owner_write | perms::group_write | perms::others_write)) !=
        perms::none;
    if (!writable || !hostfiles::writeAllowed(*host)) {
      cannotCreate(winPath, reason(EACCES));
    }
  }
  removeStaleTemporaries(host->parent_path());
  m_folderNames.erase(host->parent_path());
  // The temporary name is short, so that it fits wherever the target's name fits.
  static std::atomic<unsigned> counter{0};
  const std::string stem = "~qm" + std::to_string(currentProcessId()) + "-";
  std::filesystem::path temporary;
  for (int attempt = 1;; ++attempt) {
    temporary = host->parent_path() / hostPathOf(stem + std::to_string(counter++) + ".tmp");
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

void HostFiles::beginRun() {
  m_foldersCleaned.clear();
  m_resolvedFolders.clear();
  m_folderIdentities.clear();
  m_folderNames.clear();
}

void HostFiles::setWriteListener(std::function<void(const std::string&)> listener) {
  m_listener = std::move(listener);
}

} // namespace qm
