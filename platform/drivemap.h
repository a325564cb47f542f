#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace qm {

// Turns Windows paths into host paths and back. On Windows it is the identity. Elsewhere it
// follows Wine's convention: Z: is the root folder, other letters come from the links in the
// prefix's dosdevices folder, and mappings added with map() take precedence over both.
class DriveMap {
public:
  // The map of this system: the identity on Windows, else Wine's with $WINEPREFIX
  // (by default ~/.wine).
  static DriveMap forThisSystem();
  // Wine's convention for the prefix folder `winePrefix` (its dosdevices links are read now).
  static DriveMap forWine(const std::filesystem::path& winePrefix);
  // No drive at all but those added with map(); Z: is not implied.
  static DriveMap empty();

  // Maps drive `letter` (either case) to the host folder `hostFolder`.
  void map(char letter, const std::filesystem::path& hostFolder);

  // The host path of the Windows path `winPath`; nothing when its drive is not mapped or it
  // has no drive.
  std::optional<std::filesystem::path> toHost(const std::string& winPath) const;
  // The Windows form of the absolute host path `hostPath`; nothing when no drive holds it.
  std::optional<std::string> toWindows(const std::filesystem::path& hostPath) const;

  // The drive of `winPath` when only this map knows it as it is (added with map() and not so in
  // the Wine prefix): its upper-case letter and host folder. Nothing for a map that is not
  // Wine's (Windows, empty()), for a path without a drive, and for a drive that Wine maps to the
  // same folder.
  std::optional<std::pair<char, std::filesystem::path>>
  mappingUnknownToWine(const std::string& winPath) const;

  bool isIdentity() const { return m_identity; }
  // The Wine prefix folder of a map made by forWine() or forThisSystem() outside Windows, whether
  // it exists or not; nothing for any other map.
  const std::optional<std::filesystem::path>& winePrefix() const { return m_winePrefix; }

private:
  bool m_identity = false;
  bool m_wine = false;
  std::optional<std::filesystem::path> m_winePrefix;
  std::map<char, std::filesystem::path> m_added;  // upper-case letter -> folder
  std::map<char, std::filesystem::path> m_prefix; // from dosdevices, Z: included
};

// `winPath` in double quotes, followed by the host path it maps to in brackets where the two
// differ, so that the user finds the file on either system; a control character in either is
// shown as <CR> and the like, since a name that looks right may hold one (a list written with
// CR CR LF line ends).
std::string shownWithHost(const DriveMap& map, const std::string& winPath);

// Outside Windows, when the Wine prefix of `map` does not exist yet: a notice that Wine will
// create it at its first start, and how to create it first. Nothing otherwise.
std::optional<std::string> winePrefixNotice(const DriveMap& map);

} // namespace qm
