/*
 * Text helpers for Windows paths: splitting off drive, folder, name and extension, resolving the
 * names after the drive, comparing drives and paths without regard to ASCII letter case, and
 * building a relative folder. lastSeparator counts a colon as a separator, so "C:file" has folder
 * "C:" and name "file". ResolvedNames skips the drive found by Drive and lets push apply ".", ".."
 * and the dropped name ends.
 */
#include "platform/winpath.h"

#include "platform/filenames.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace qm::winpath {
namespace {

std::size_t lastSeparator(const std::string& p) {
  return p.find_last_of("\\:");
}

// Adds `name` to `names` as Windows reads it (see ResolvedNames).
void push(std::vector<std::string>& names, std::string name, NameEnds ends) {
  // With Dropped, "a. ." becomes "a"; "..." is trimmed only down to "..", which then takes away
  // the name before it.
  while (ends == NameEnds::Dropped && !name.empty() && (name.back() == '.' || name.back() == ' ') &&
         name != "." && name != "..") {
    name.pop_back();
  }
  if (name.empty() || name == ".") {
    return;
  }
  if (name == "..") {
    // A ".." at the root has nothing to remove and is dropped, so "C:\..\x" resolves to {"x"}.
    if (!names.empty()) {
      names.pop_back();
    }
    return;
  }
  names.push_back(std::move(name));
}

} // namespace

std::vector<std::string> ResolvedNames(const std::string& path, const std::string& separators,
                                       NameEnds ends) {
  std::vector<std::string> names;
  std::string name;
  // Starting after the drive means "\\srv\share\a" yields only {"a"}.
  for (std::size_t i = Drive(path).size(); i < path.size(); ++i) {
    if (separators.find(path[i]) != std::string::npos) {
      push(names, std::move(name), ends);
      name.clear();
    } else {
      name += path[i];
    }
  }
  // The text after the last separator is pushed too; after a trailing separator it is empty and
  // push leaves it out.
  push(names, std::move(name), ends);
  return names;
}

std::string Folder(const std::string& p) {
  const auto pos = lastSeparator(p);
  return pos == std::string::npos ? std::string() : p.substr(0, pos + 1);
}

std::string Name(const std::string& p) {
  const auto pos = lastSeparator(p);
  return pos == std::string::npos ? p : p.substr(pos + 1);
}

std::string NoExt(const std::string& n) {
  const auto dot = n.find_last_of('.');
  const auto sep = lastSeparator(n);
  // A dot before the last separator belongs to a folder name, so "a.b\c" is returned whole.
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) {
    return n;
  }
  return n.substr(0, dot);
}

std::string WithExt(const std::string& n, const std::string& e) {
  return NoExt(n) + e;
}

std::string Drive(const std::string& p) {
  // "C:" counts as a drive with or without a backslash after it.
  if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
    return p.substr(0, 2);
  }
  // For example, "\\srv\share\x" gives "\\srv\share"; when no backslash follows the server or
  // share name, the whole text is the drive.
  if (p.rfind("\\\\", 0) == 0) {
    // \\server\share
    const auto serverEnd = p.find('\\', 2);
    if (serverEnd == std::string::npos) {
      return p;
    }
    const auto shareEnd = p.find('\\', serverEnd + 1);
    return shareEnd == std::string::npos ? p : p.substr(0, shareEnd);
  }
  return {};
}

// ASCII letters only, whatever the locale: a locale of another 8-bit code page would change the
// bytes of UTF-8 text.
std::string CaseKey(std::string p) {
  std::transform(p.begin(), p.end(), p.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return p;
}

bool SameDrive(const std::string& a, const std::string& b) {
  return CaseKey(Drive(a)) == CaseKey(Drive(b));
}

bool SamePath(const std::string& a, const std::string& b) {
  return filenames::WindowsKey(a) == filenames::WindowsKey(b);
}

std::string RelativeFolder(const std::string& fromFolder, const std::string& toFolder) {
  if (!SameDrive(fromFolder, toFolder)) {
    // For example, from "C:\a" to "D:\b" the result is "D:\b\".
    if (toFolder.empty() || toFolder.back() == '\\' || toFolder.back() == ':') {
      return toFolder;
    }
    return toFolder + "\\";
  }
  // A file prefix may hold "." and "..".
  const auto from = ResolvedNames(fromFolder, "\\", NameEnds::Kept);
  const auto to = ResolvedNames(toFolder, "\\", NameEnds::Kept);
  // For example, from "C:\a\b" to "C:\a\c\d" one name is shared, giving "..\c\d\".
  std::size_t common = 0;
  while (common < from.size() && common < to.size() &&
         CaseKey(from[common]) == CaseKey(to[common])) {
    ++common;
  }
  std::string result;
  for (std::size_t i = common; i < from.size(); ++i) {
    result += "..\\";
  }
  for (std::size_t i = common; i < to.size(); ++i) {
    result += to[i] + "\\";
  }
  return result;
}

bool IsAbsolute(const std::string& p) {
  // "C:x" has no backslash after the colon and so is not absolute.
  return (p.size() >= 3 && p[1] == ':' && p[2] == '\\' &&
          std::isalpha(static_cast<unsigned char>(p[0]))) ||
         p.rfind("\\\\", 0) == 0;
}

} // namespace qm::winpath
