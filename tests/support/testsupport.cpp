/*
 * Test fixtures that stand in for the system. TempDrives makes a uniquely named temporary root
 * with c and d folders, maps drives C: and D: to them, and converts Windows paths to host paths
 * for every file helper. FaultyDiskWrites counts the disk operations since failAt and makes
 * exactly the chosen one fail. FakeDialogs answers open and save dialogs from queues filled
 * beforehand, and RecordingLauncher records every start. ScopedEnv remembers a variable's old
 * value and restores it when destroyed.
 */
#include "support/testsupport.h"

#include "platform/error.h"
#include "platform/nativetext.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// Two random numbers in the folder name keep concurrent test processes apart.
std::filesystem::path makeRoot() {
  std::random_device device;
  auto root = std::filesystem::temp_directory_path() /
              ("quillmere-test-" + std::to_string(device()) + std::to_string(device()));
  std::filesystem::create_directories(root / "c");
  std::filesystem::create_directories(root / "d");
  return root;
}

DriveMap mapFor(const std::filesystem::path& root) {
  DriveMap map = DriveMap::empty();
  map.map('C', root / "c");
  map.map('D', root / "d");
  return map;
}

} // namespace

// m_root is declared before m_files, so the root exists before the HostFiles over its map is
// built.
TempDrives::TempDrives(DiskWrites& writes) : m_root(makeRoot()), m_files(mapFor(m_root), writes) {}

// Owner permissions are added back before removal, so folders a test made read-only can still be
// deleted; every error is ignored, so the destructor never throws.
TempDrives::~TempDrives() {
  std::error_code ignored;
  std::filesystem::permissions(m_root, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  for (auto it = std::filesystem::recursive_directory_iterator(m_root, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(m_root, ignored);
}

// Builds a fresh map on each call.
DriveMap TempDrives::driveMap() const {
  return mapFor(m_root);
}

std::filesystem::path TempDrives::host(const std::string& winPath) const {
  const auto host = m_files.driveMap().toHost(winPath);
  // A path on an unmapped drive, such as "E:\x", throws rather than resolving to some host path.
  if (!host) {
    throw std::runtime_error("no drive for " + winPath);
  }
  return *host;
}

void TempDrives::put(const std::string& winPath, const std::string& content) {
  const auto path = host(winPath);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

void TempDrives::makeFolder(const std::string& winPath) {
  std::filesystem::create_directories(host(winPath));
}

std::string TempDrives::read(const std::string& winPath) const {
  std::ifstream in(host(winPath), std::ios::binary);
  if (!in) {
    // A missing file is recorded as a non-fatal test failure and reads as empty, so the test goes
    // on to its other checks.
    ADD_FAILURE() << "missing file " << winPath;
    return {};
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool TempDrives::exists(const std::string& winPath) const {
  // Folders and missing files both give false.
  return std::filesystem::is_regular_file(host(winPath));
}

std::vector<std::string> TempDrives::allFiles() const {
  std::vector<std::string> result;
  for (const char drive : {'c', 'd'}) {
    const auto base = m_root / std::string(1, drive);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base)) {
      if (!entry.is_regular_file()) {
        continue;
      }
      // Lower-case folder letters become drive letters ('c' gives 'C'), so root/c/x/y.txt is
      // listed as "C:\x\y.txt".
      std::string win{static_cast<char>(drive - 'a' + 'A'), ':'};
      for (const auto& part : entry.path().lexically_relative(base)) {
        win += "\\" + utf8Of(part);
      }
      result.push_back(win);
    }
  }
  std::sort(result.begin(), result.end());
  return result;
}

// Restarts the count, so n is counted from the next operation on.
void FaultyDiskWrites::failAt(int n) {
  m_failAt = n;
  m_count = 0;
}

bool FaultyDiskWrites::failsNow() {
  // The count only grows, so a single operation fails: with failAt(2) the 1st passes, the 2nd
  // fails and the 3rd passes again; with 0 nothing fails.
  return ++m_count == m_failAt;
}

void FaultyDiskWrites::createFile(const std::filesystem::path& path, std::string_view text) {
  if (!failsNow()) {
    systemDiskWrites().createFile(path, text);
    return;
  }
  // A 10-byte text leaves 5 bytes on disk before the throw, as a disk that filled up midway would.
  systemDiskWrites().createFile(path, text.substr(0, text.size() / 2));
  throw std::system_error(std::make_error_code(std::errc::no_space_on_device), path.string());
}

void FaultyDiskWrites::replaceFile(const std::filesystem::path& from,
                                   const std::filesystem::path& to) {
  // The failure comes before the real rename, so neither file is touched.
  if (failsNow()) {
    throw std::system_error(std::make_error_code(std::errc::io_error), to.string());
  }
  systemDiskWrites().replaceFile(from, to);
}

std::map<std::string, std::string> TempDrives::contents() const {
  std::map<std::string, std::string> files;
  for (const std::string& path : allFiles()) {
    files[path] = read(path);
  }
  return files;
}

std::string crlf(const std::string& text) {
  std::string result;
  // Reserves room for about one line end in sixteen characters; an existing "\r\n" becomes
  // "\r\r\n".
  result.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') {
      result += '\r';
    }
    result += c;
  }
  return result;
}

void FakeDialogs::answer(std::optional<std::vector<std::string>> files) {
  m_open.push_back(std::move(files));
}

void FakeDialogs::answerSave(std::optional<std::string> file) {
  m_save.push_back(std::move(file));
}

std::optional<std::vector<std::string>> FakeDialogs::openFiles(const OpenDialogRequest& request) {
  // The request is recorded before the queue is checked, so even an unexpected dialog shows up in
  // openRequests; an empty queue reads as a cancel.
  openRequests.push_back(request);
  if (m_open.empty()) {
    ADD_FAILURE() << "unexpected open dialog \"" << request.title << "\"";
    return std::nullopt;
  }
  std::optional<std::vector<std::string>> answer;
  // An empty optional at the front stays empty, which is the cancel answer.
  if (m_open.front()) {
    answer.emplace(std::move(*m_open.front()));
  }
  m_open.pop_front();
  return answer;
}

std::optional<std::string> FakeDialogs::saveFile(const SaveDialogRequest& request) {
  saveRequests.push_back(request);
  if (m_save.empty()) {
    ADD_FAILURE() << "unexpected save dialog \"" << request.title << "\"";
    return std::nullopt;
  }
  auto answer = std::move(m_save.front());
  m_save.pop_front();
  return answer;
}

void RecordingLauncher::open(const LaunchRequest& request) {
  // A start is recorded before it fails, so failed starts appear in launches too.
  launches.push_back(request);
  if (std::find(failing.begin(), failing.end(), request.file) != failing.end()) {
    throw UserError("Cannot start \"" + request.file + "\".");
  }
}

void RecordingLauncher::openAfterEarlier(const LaunchRequest& request) {
  // Records the index this request is about to get in launches: with two earlier starts, it
  // records 2.
  afterEarlier.push_back(launches.size());
  open(request);
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name) {
  // An unset variable leaves m_old empty, so the destructor removes the variable rather than
  // setting it to an empty value.
  if (const char* old = std::getenv(name)) {
    m_old = old;
  }
  set(value);
}

ScopedEnv::~ScopedEnv() {
  set(m_old);
}

void ScopedEnv::set(const std::optional<std::string>& value) {
#ifdef _WIN32
  // An empty value removes the variable on Windows.
  _putenv_s(m_name, value ? value->c_str() : "");
#else
  // setenv's 1 overwrites any current value.
  if (value) {
    ::setenv(m_name, value->c_str(), 1);
  } else {
    ::unsetenv(m_name);
  }
#endif
}

} // namespace qm::test
