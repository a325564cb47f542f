#include "platform/filenames.h"

#include "platform/casetable.h"
#include "platform/error.h"
#include "platform/winpath.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace qm::filenames {
namespace {

// Windows-1252 bytes 0x80 to 0x9F as Unicode; 0 where the code page has no character.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The code points of `text`: UTF-8 when the whole text is valid UTF-8, else Windows-1252.
std::vector<char32_t> codePoints(const std::string& text) {
  std::vector<char32_t> points;
  bool valid = true;
  for (std::size_t i = 0; i < text.size() && valid;) {
    const auto c = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      valid = false;
      break;
    }
    if (i + static_cast<std::size_t>(extra) >= text.size()) {
      valid = false;
      break;
    }
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (next & 0x3F);
    }
    points.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  if (valid) {
    return points;
  }
  points.clear();
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80 && c < 0xA0) {
      points.push_back(kCp1252High[c - 0x80] != 0 ? kCp1252High[c - 0x80] : c);
    } else {
      points.push_back(c);
    }
  }
  return points;
}

// The upper-case letter Windows compares `cp` as: the simple uppercase mapping of the Unicode
// Character Database for a letter of the Basic Multilingual Plane (Windows compares names by
// UTF-16 code unit), else `cp` itself.
char32_t upper(char32_t cp) {
  if (cp > 0xFFFF) {
    return cp;
  }
  const CaseMapping* begin = kUpperCase;
  const CaseMapping* end = kUpperCase + kUpperCaseCount;
  const CaseMapping* found = std::lower_bound(
      begin, end, cp, [](const CaseMapping& m, char32_t letter) { return m.letter < letter; });
  return found != end && found->letter == cp ? found->upper : cp;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string shownCharacter(char c) {
  switch (c) {
  case '\r':
    return "<CR>";
  case '\n':
    return "<LF>";
  case '\t':
    return "<TAB>";
  case '"':
    return "a double quote (\")";
  default:
    break;
  }
  char code[8];
  std::snprintf(code, sizeof code, "<0x%02X>", static_cast<unsigned char>(c));
  return code;
}

bool isControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

[[noreturn]] void refuse(const std::string& path, const std::string& what, const std::string& why) {
  throw UserError("Cannot use the file name \"" + Shown(path) + "\": it holds " + what + ", " +
                  why + " Rename the file or choose another name.");
}

// The device Windows opens for the file name `name`, as Wine's RtlIsDosDeviceName_U reads it:
// the part before the first dot, without the blanks that end it, one of the reserved names in
// any case; empty for a name of a file.
std::string deviceOf(const std::string& name) {
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') {
    base.pop_back();
  }
  std::string upper;
  for (const char c : base) {
    upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (upper == device) {
      return upper;
    }
  }
  if (upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
      upper[3] >= '1' && upper[3] <= '9') {
    return upper;
  }
  return "";
}

// Checks every name of `path` after its first `skip` characters; `forbidden` are the characters
// no name may hold. The last name must not be a device's.
void checkNames(const std::string& path, std::size_t skip, const std::string& separators,
                const std::string& forbidden) {
  const std::size_t last = path.find_last_of(separators);
  const std::string fileName =
      path.substr(last == std::string::npos || last < skip ? skip : last + 1);
  if (const std::string device = deviceOf(fileName); !device.empty()) {
    refuse(path, "the name \"" + Shown(fileName) + "\"",
           "which Windows reads as the device " + device +
               " whatever follows its first dot, so Windows would read or write the device, "
               "never a file.");
  }
  std::size_t start = skip;
  while (start <= path.size()) {
    auto end = path.find_first_of(separators, start);
    if (end == std::string::npos) {
      end = path.size();
    }
    const std::string name = path.substr(start, end - start);
    const auto bad = name.find_first_of(forbidden);
    if (bad != std::string::npos) {
      refuse(path,
             "the character " + std::string(1, name[bad]) + " in the name \"" + Shown(name) + "\"",
             "which Windows does not allow in a file name, so Windows would read another file.");
    }
    if (!name.empty() && name != "." && name != ".." &&
        (name.back() == '.' || name.back() == ' ')) {
      refuse(path,
             std::string("the name \"") + Shown(name) + "\" ending in " +
                 (name.back() == '.' ? "a dot" : "a blank"),
             "which Windows drops when it opens the file, so Windows would read another file.");
    }
    start = end + 1;
  }
}

} // namespace

std::string WindowsKey(const std::string& winPath) {
  const std::string drive = winpath::Drive(winPath);
  const std::vector<std::string> names =
      winpath::ResolvedNames(winPath, "\\/", winpath::NameEnds::Dropped);
  const bool rooted =
      !drive.empty() || (!winPath.empty() && (winPath[0] == '\\' || winPath[0] == '/'));
  // A relative path keeps a leading ".\", so that a first name holding a colon is never read as
  // a drive.
  std::string joined = rooted ? drive : ".";
  for (const std::string& name : names) {
    joined += '\\';
    joined += name;
  }
  if (rooted && names.empty() && (joined.empty() || joined.back() != '\\')) {
    joined += '\\';
  }
  std::string key;
  key.reserve(joined.size());
  for (const char32_t cp : codePoints(joined)) {
    appendUtf8(key, upper(cp));
  }
  return key;
}

std::string Shown(const std::string& name) {
  std::string shown;
  shown.reserve(name.size());
  for (const char c : name) {
    if (isControl(c)) {
      shown += shownCharacter(c);
    } else {
      shown += c;
    }
  }
  return shown;
}

void CheckQuotable(const std::string& path) {
  for (const char c : path) {
    if (c == '"') {
      refuse(path, "a double quote (\")",
             "which would end the name early in the lines that name the file (scripts, the batch "
             "file and job lists) and let the rest of the name be read as commands.");
    }
    if (isControl(c)) {
      refuse(path,
             (c == '\r' || c == '\n' ? "a line break " : "the control character ") +
                 shownCharacter(c),
             "which would break the lines that name the file (scripts, the batch file and job "
             "lists) apart.");
    }
  }
}

void CheckWindowsName(const std::string& path) {
  checkNames(path, winpath::Drive(path).size(), "\\/", ":*?<>|\"");
}

void CheckHostName(const std::string& hostPath) {
  checkNames(hostPath, 0, "/", "\\:*?<>|\"");
}

} // namespace qm::filenames
