#include "platform/drivemap.h"

#include "platform/filenames.h"
#include "platform/nativetext.h"
#include "platform/process.h"

#include <cctype>
#include <cstdlib>
#include <system_error>

namespace qm {
namespace {

char upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// `path` lies in `folder` (or is it): the rest of `path` after it, with '/' separators.
bool within(const std::filesystem::path& folder, const std::filesystem::path& path,
            std::filesystem::path& rest) {
  auto f = folder.lexically_normal();
  auto p = path.lexically_normal();
  auto fi = f.begin();
  auto pi = p.begin();
  for (; fi != f.end(); ++fi) {
    if (fi->empty()) {
      continue; // the empty element after a trailing separator
    }
    if (pi == p.end() || *fi != *pi) {
      return false;
    }
    ++pi;
  }
  rest.clear();
  for (; pi != p.end(); ++pi) {
    if (!pi->empty()) {
      rest /= *pi;
    }
  }
  return true;
}

std::size_t depth(const std::filesystem::path& p) {
  std::size_t n = 0;
  for (const auto& part : p.lexically_normal()) {
    if (!part.empty()) {
      ++n;
    }
  }
  return n;
}

} // namespace

DriveMap DriveMap::forThisSystem() {
  if (!windowsProgramsNeedWine()) {
    DriveMap identity;
    identity.m_identity = true;
    return identity;
  }
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr && *prefix != '\0') {
    return forWine(prefix);
  }
  const char* home = std::getenv("HOME");
  return forWine(std::filesystem::path(home != nullptr ? home : "/") / ".wine");
}

DriveMap DriveMap::forWine(const std::filesystem::path& winePrefix) {
  DriveMap map;
  map.m_wine = true;
  map.m_winePrefix = winePrefix;
  map.m_prefix['Z'] = "/";
  std::error_code ec;
  const auto dosdevices = winePrefix / "dosdevices";
  for (std::filesystem::directory_iterator it(dosdevices, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != 2 || name[1] != ':' || !std::isalpha(static_cast<unsigned char>(name[0]))) {
      continue;
    }
    std::error_code linkError;
    auto target = std::filesystem::read_symlink(it->path(), linkError);
    if (linkError) {
      continue;
    }
    if (target.is_relative()) {
      target = dosdevices / target;
    }
    map.m_prefix[upper(name[0])] = target.lexically_normal();
  }
  return map;
}

DriveMap DriveMap::empty() {
  return DriveMap();
}

void DriveMap::map(char letter, const std::filesystem::path& hostFolder) {
  m_added[upper(letter)] = hostFolder;
}

std::optional<std::filesystem::path> DriveMap::toHost(const std::string& winPath) const {
  // On Windows a path is its own host path, except on a drive mapped for this run.
  if (m_identity &&
      !(winPath.size() >= 2 && winPath[1] == ':' && m_added.count(upper(winPath[0])))) {
    return hostPathOf(winPath);
  }
  if (winPath.size() < 2 || winPath[1] != ':' ||
      !std::isalpha(static_cast<unsigned char>(winPath[0]))) {
    return std::nullopt;
  }
  const char letter = upper(winPath[0]);
  std::filesystem::path root;
  if (auto it = m_added.find(letter); it != m_added.end()) {
    root = it->second;
  } else if (auto jt = m_prefix.find(letter); jt != m_prefix.end()) {
    root = jt->second;
  } else {
    return std::nullopt;
  }
  std::filesystem::path result = root;
  std::string part;
  for (char c : winPath.substr(2)) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) {
        result /= hostPathOf(part);
      }
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) {
    result /= hostPathOf(part);
  }
  return result;
}

std::optional<std::pair<char, std::filesystem::path>>
DriveMap::mappingUnknownToWine(const std::string& winPath) const {
  if (!m_wine || winPath.size() < 2 || winPath[1] != ':') {
    return std::nullopt;
  }
  const char letter = upper(winPath[0]);
  const auto added = m_added.find(letter);
  if (added == m_added.end()) {
    return std::nullopt;
  }
  const auto known = m_prefix.find(letter);
  if (known != m_prefix.end() &&
      known->second.lexically_normal() == added->second.lexically_normal()) {
    return std::nullopt;
  }
  return *added;
}

std::optional<std::string> DriveMap::toWindows(const std::filesystem::path& hostPath) const {
  if (m_identity) {
    for (const auto& [letter, folder] : m_added) {
      std::filesystem::path rest;
      if (within(folder, hostPath, rest)) {
        std::string win{letter, ':'};
        for (const auto& part : rest) {
          win += '\\' + utf8Of(part);
        }
        return rest.empty() ? win + '\\' : win;
      }
    }
    return utf8Of(hostPath);
  }
  // The deepest folder that holds the path wins; added mappings before the prefix's own.
  std::optional<std::string> best;
  std::size_t bestDepth = 0;
  for (const auto* drives : {&m_added, &m_prefix}) {
    for (const auto& [letter, folder] : *drives) {
      std::filesystem::path rest;
      if (!within(folder, hostPath, rest)) {
        continue;
      }
      const std::size_t d = depth(folder);
      if (best && d <= bestDepth) {
        continue;
      }
      std::string win{letter, ':', '\\'};
      bool first = true;
      for (const auto& part : rest) {
        if (!first) {
          win += '\\';
        }
        win += utf8Of(part);
        first = false;
      }
      best = win;
      bestDepth = d;
    }
  }
  return best;
}

std::string shownWithHost(const DriveMap& map, const std::string& winPath) {
  std::string text = "\"" + filenames::Shown(winPath) + "\"";
  const auto host = map.toHost(winPath);
  if (host && utf8Of(*host) != winPath) {
    text += " (" + filenames::Shown(utf8Of(*host)) + ")";
  }
  return text;
}

std::optional<std::string> winePrefixNotice(const DriveMap& map) {
  const auto& prefix = map.winePrefix();
  std::error_code ec;
  if (!prefix || std::filesystem::exists(*prefix, ec) || ec) {
    return std::nullopt;
  }
  return "The Wine prefix \"" + utf8Of(*prefix) +
         "\" does not exist yet: Wine creates it at its first start, which takes a while and may "
         "show a window. To create it first, run: WINEPREFIX=\"" +
         utf8Of(*prefix) + "\" wineboot -i";
}

} // namespace qm
