#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qm {

// An INI text held as its lines, read and written the way the desktop runtime does it:
// section and key names compared without regard to letter case (blanks around a key name do
// not count), values kept character for character (never trimmed, no quotes removed), the
// first occurrence of a key wins. Writing replaces a value in place or appends the key to the
// end of its section (the section to the end of the text when new); every other line stays
// as it was. Hand-written because the exact bytes of stored values must survive a round trip.
class IniFile {
public:
  IniFile() = default;
  static IniFile fromText(const std::string& text);
  // Every line followed by CR LF.
  std::string toText() const;

  std::optional<std::string> value(const std::string& section, const std::string& key) const;
  std::string readString(const std::string& section, const std::string& key,
                         const std::string& fallback) const;
  // A value that is not a whole decimal number yields `fallback`.
  int readInteger(const std::string& section, const std::string& key, int fallback) const;
  // True for any integer other than 0; a value that is not an integer yields `fallback`.
  bool readBool(const std::string& section, const std::string& key, bool fallback) const;

  void writeString(const std::string& section, const std::string& key, const std::string& value);
  void writeInteger(const std::string& section, const std::string& key, int value);
  void writeBool(const std::string& section, const std::string& key, bool value);

  // The key names of `section` in file order, each once.
  std::vector<std::string> keys(const std::string& section) const;
  void deleteKey(const std::string& section, const std::string& key);

private:
  std::vector<std::string> m_lines;
};

} // namespace qm
