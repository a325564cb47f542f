/*
 * Keeps an INI file as its list of lines, so that reading and writing keys leaves comments, blank
 * lines and their order as they were. Every lookup scans the lines again: findSection takes the
 * first "[section]" header whose name matches regardless of letter case, ending at the next
 * header, and findKey takes the first key line inside that span. A write replaces a value in
 * place, inserts a key after its section's last key, or appends a new section at the end. toText
 * joins the lines again with CR LF.
 */
#include "platform/inifile.h"

#include "platform/linebuffer.h"
#include "platform/strictint.h"

#include <algorithm>
#include <cctype>

namespace qm {
namespace {

// Only spaces and tabs count as blanks; an empty or all-blank string gives "", and " a b\t" gives
// "a b".
std::string trimBlanks(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) {
    return {};
  }
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// Strings of different length never match; otherwise bytes are compared after std::tolower.
bool equalNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The section name of a "[name]" line, or nothing for any other line.
bool sectionOf(const std::string& line, std::string& name) {
  // Every lookup scans the lines for sections: reject the others before copying anything.
  const auto first = line.find_first_not_of(" \t");
  if (first == std::string::npos || line[first] != '[') {
    return false;
  }
  const std::string t = trimBlanks(line);
  // "[ a ]" gives "a", and "[]" gives an empty name; "[a] ;x" is no section, since the trimmed
  // line does not end in ']'.
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') {
    return false;
  }
  name = trimBlanks(t.substr(1, t.size() - 2));
  return true;
}

// The key of a "key=value" line and where its value starts; comments and blank lines have none.
bool keyOf(const std::string& line, std::string& key, std::size_t& valueStart) {
  // The first '=' splits the line, so a value may hold more '='; a line whose key starts with ';'
  // is a comment even with an '='.
  const auto eq = line.find('=');
  if (eq == std::string::npos) {
    return false;
  }
  const std::string k = trimBlanks(line.substr(0, eq));
  if (k.empty() || k.front() == ';') {
    return false;
  }
  // valueStart indexes the untrimmed line, so the value keeps its blanks: "a = 1" gives valueStart
  // 3 and value " 1".
  key = k;
  valueStart = eq + 1;
  return true;
}

struct Span {
  std::size_t header = std::string::npos; // line of "[section]"
  std::size_t end = 0;                    // one past its last line
};

Span findSection(const std::vector<std::string>& lines, const std::string& section) {
  Span span;
  std::string name;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!sectionOf(lines[i], name)) {
      continue;
    }
    // The first header after the match ends the section; a later header of the same name starts a
    // second section that lookups never reach.
    if (span.header != std::string::npos) {
      span.end = i;
      return span;
    }
    if (equalNoCase(name, section)) {
      span.header = i;
    }
  }
  // With no match, header stays npos, and findKey and the writers test that.
  span.end = lines.size();
  return span;
}

std::size_t findKey(const std::vector<std::string>& lines, const Span& span, const std::string& key,
                    std::size_t& valueStart) {
  if (span.header == std::string::npos) {
    return std::string::npos;
  }
  std::string k;
  for (std::size_t i = span.header + 1; i < span.end; ++i) {
    // The first matching key wins; later duplicates in the section are not seen.
    if (keyOf(lines[i], k, valueStart) && equalNoCase(k, key)) {
      return i;
    }
  }
  return std::string::npos;
}

} // namespace

IniFile IniFile::fromText(const std::string& text) {
  IniFile ini;
  ini.m_lines = LineBuffer::fromText(text).lines();
  return ini;
}

std::string IniFile::toText() const {
  std::string text;
  for (const auto& line : m_lines) {
    text += line;
    // Every line, the last one too, gets CR LF.
    text += "\r\n";
  }
  return text;
}

std::optional<std::string> IniFile::value(const std::string& section,
                                          const std::string& key) const {
  std::size_t valueStart = 0;
  const auto line = findKey(m_lines, findSection(m_lines, section), key, valueStart);
  if (line == std::string::npos) {
    return std::nullopt;
  }
  // The value is returned untrimmed, blanks included.
  return m_lines[line].substr(valueStart);
}

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& fallback) const {
  return value(section, key).value_or(fallback);
}

int IniFile::readInteger(const std::string& section, const std::string& key, int fallback) const {
  const auto text = value(section, key);
  std::int32_t number = 0;
  // A missing key, or a trimmed value that tryParseStrictInt refuses, gives the fallback.
  if (!text || !tryParseStrictInt(trimBlanks(*text), number)) {
    return fallback;
  }
  return number;
}

bool IniFile::readBool(const std::string& section, const std::string& key, bool fallback) const {
  // Any nonzero integer is true; a value such as "yes" is no integer, so the fallback holds.
  return readInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::writeString(const std::string& section, const std::string& key,
                          const std::string& value) {
  const Span span = findSection(m_lines, section);
  std::size_t valueStart = 0;
  const auto line = findKey(m_lines, span, key, valueStart);
  if (line != std::string::npos) {
    // The text up to and including '=' is kept, so the key's spelling and spacing stay: "Key = 1"
    // becomes "Key =" followed by the new value.
    m_lines[line] = m_lines[line].substr(0, valueStart) + value;
    return;
  }
  if (span.header == std::string::npos) {
    // A missing section is appended at the end of the file, spelled as the caller gave it.
    m_lines.push_back("[" + section + "]");
    m_lines.push_back(key + "=" + value);
    return;
  }
  // After the section's last key, so blank lines and comments before the next section stay there.
  std::size_t insertAt = span.header + 1;
  std::string k;
  for (std::size_t i = span.header + 1; i < span.end; ++i) {
    // Comment lines do not move insertAt; a section without keys gets the key right after its
    // header.
    if (keyOf(m_lines[i], k, valueStart)) {
      insertAt = i + 1;
    }
  }
  m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAt), key + "=" + value);
}

void IniFile::writeInteger(const std::string& section, const std::string& key, int value) {
  writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(const std::string& section, const std::string& key, bool value) {
  writeString(section, key, value ? "1" : "0");
}

std::vector<std::string> IniFile::keys(const std::string& section) const {
  std::vector<std::string> result;
  const Span span = findSection(m_lines, section);
  if (span.header == std::string::npos) {
    return result;
  }
  std::string k;
  std::size_t valueStart = 0;
  for (std::size_t i = span.header + 1; i < span.end; ++i) {
    // Keys come in file order, and duplicates differing only in letter case are listed once, in
    // their first spelling.
    if (keyOf(m_lines[i], k, valueStart) &&
        std::none_of(result.begin(), result.end(),
                     [&](const std::string& seen) { return equalNoCase(seen, k); })) {
      result.push_back(k);
    }
  }
  return result;
}

void IniFile::deleteKey(const std::string& section, const std::string& key) {
  std::size_t valueStart = 0;
  const auto line = findKey(m_lines, findSection(m_lines, section), key, valueStart);
  if (line != std::string::npos) {
    // Only the first matching line goes, so a later duplicate key then becomes the one read.
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(line));
  }
}

} // namespace qm
