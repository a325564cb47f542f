#include "platform/codepage.h"

#include "platform/codepage_system.h"
#include "platform/error.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

namespace qm {
namespace {

// Wine's and Windows' number of UTF-8 as a code page.
constexpr int kUtf8CodePage = 65001;

struct LocaleCodePages {
  std::string_view prefix; // language, or language and territory ("en_GB")
  int oem;
  int ansi;
};

// The code pages of Windows' locale data as Wine 8 takes them from a POSIX locale (checked with
// GetOEMCP and GetACP under Wine). The longest matching prefix wins, so a territory can differ
// from its language; a locale not here, and one Wine does not know ("sr_RS", "bs_BA", "az_AZ"),
// has those of "C". A locale that Windows writes in Unicode only has UTF-8 (65001) for both.
constexpr LocaleCodePages kC{"C", 437, 1252};
constexpr std::array kLocaleCodePages{
    LocaleCodePages{"en", 437, 1252},    LocaleCodePages{"en_GB", 850, 1252},
    LocaleCodePages{"en_AU", 850, 1252}, LocaleCodePages{"en_CA", 850, 1252},
    LocaleCodePages{"en_NZ", 850, 1252}, LocaleCodePages{"en_IE", 850, 1252},
    LocaleCodePages{"af", 850, 1252},    LocaleCodePages{"ca", 850, 1252},
    LocaleCodePages{"da", 850, 1252},    LocaleCodePages{"de", 850, 1252},
    LocaleCodePages{"es", 850, 1252},    LocaleCodePages{"eu", 850, 1252},
    LocaleCodePages{"fi", 850, 1252},    LocaleCodePages{"fo", 850, 1252},
    LocaleCodePages{"fr", 850, 1252},    LocaleCodePages{"ga", 850, 1252},
    LocaleCodePages{"gl", 850, 1252},    LocaleCodePages{"id", 850, 1252},
    LocaleCodePages{"is", 850, 1252},    LocaleCodePages{"it", 850, 1252},
    LocaleCodePages{"ms", 850, 1252},    LocaleCodePages{"nb", 850, 1252},
    LocaleCodePages{"nl", 850, 1252},    LocaleCodePages{"nn", 850, 1252},
    LocaleCodePages{"no", 850, 1252},    LocaleCodePages{"pt", 850, 1252},
    LocaleCodePages{"sv", 850, 1252},    LocaleCodePages{"sw", 437, 1252},
    LocaleCodePages{"cs", 852, 1250},    LocaleCodePages{"hr", 852, 1250},
    LocaleCodePages{"hu", 852, 1250},    LocaleCodePages{"pl", 852, 1250},
    LocaleCodePages{"ro", 852, 1250},    LocaleCodePages{"sk", 852, 1250},
    LocaleCodePages{"sl", 852, 1250},    LocaleCodePages{"sq", 852, 1250},
    LocaleCodePages{"hi", 65001, 65001}, LocaleCodePages{"ka", 65001, 65001},
    LocaleCodePages{"ru", 866, 1251},    LocaleCodePages{"uk", 866, 1251},
    LocaleCodePages{"be", 866, 1251},    LocaleCodePages{"bg", 866, 1251},
    LocaleCodePages{"mk", 866, 1251},    LocaleCodePages{"kk", 65001, 65001},
    LocaleCodePages{"el", 737, 1253},    LocaleCodePages{"tr", 857, 1254},
    LocaleCodePages{"hy", 65001, 65001}, LocaleCodePages{"he", 862, 1255},
    LocaleCodePages{"ar", 720, 1256},    LocaleCodePages{"fa", 720, 1256},
    LocaleCodePages{"lt", 775, 1257},    LocaleCodePages{"lv", 775, 1257},
    LocaleCodePages{"et", 775, 1257},    LocaleCodePages{"vi", 1258, 1258},
    LocaleCodePages{"th", 874, 874},     LocaleCodePages{"ja", 932, 932},
    LocaleCodePages{"zh", 936, 936},     LocaleCodePages{"zh_TW", 950, 950},
    LocaleCodePages{"zh_HK", 950, 950},  LocaleCodePages{"zh_MO", 950, 950},
    LocaleCodePages{"ko", 949, 949},
};

const LocaleCodePages& codePagesOfLocale(const std::string& locale) {
  // "sr_RS@latin": Serbian in Latin letters, which Windows gives the Central European pages.
  static constexpr LocaleCodePages kSerbianLatin{"sr", 852, 1250};
  if (locale.starts_with("sr") && locale.find("@latin") != std::string::npos) {
    return kSerbianLatin;
  }
  const std::string name = locale.substr(0, locale.find_first_of(".@"));
  const LocaleCodePages* best = &kC;
  std::size_t bestLength = 0;
  for (const LocaleCodePages& entry : kLocaleCodePages) {
    const bool matches = name.starts_with(entry.prefix) &&
                         (name.size() == entry.prefix.size() || name[entry.prefix.size()] == '_');
    if (matches && entry.prefix.size() > bestLength) {
      best = &entry;
      bestLength = entry.prefix.size();
    }
  }
  return *best;
}

// The length of the UTF-8 character that starts at `text[i]`; 0 when none starts there.
std::size_t utf8Length(const std::string& text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  if (c < 0x80) {
    return 1;
  }
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  if (i + length > text.size()) {
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
      return 0;
    }
  }
  // Overlong forms, UTF-16 surrogates and code points past U+10FFFF.
  const auto second = static_cast<unsigned char>(text[i + 1]);
  if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second >= 0xA0) ||
      (c == 0xF0 && second < 0x90) || (c == 0xF4 && second >= 0x90)) {
    return 0;
  }
  return length;
}

} // namespace

int oemCodePageOfLocale(const std::string& locale) {
  return codePagesOfLocale(locale).oem;
}

int ansiCodePageOfLocale(const std::string& locale) {
  return codePagesOfLocale(locale).ansi;
}

bool isUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8Length(text, i);
    if (length == 0) {
      return false;
    }
    i += length;
  }
  return true;
}

std::string firstCharacterNotIn(const std::string& text, int codePage) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = std::max<std::size_t>(utf8Length(text, i), 1);
    std::string character = text.substr(i, length);
    if (!inCodePage(character, codePage)) {
      return character;
    }
    i += length;
  }
  return {};
}

std::string characterShown(const std::string& character) {
  const std::size_t length = character.empty() ? 0 : utf8Length(character, 0);
  if (length == 0 || length != character.size()) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X",
                  character.empty() ? 0U : static_cast<unsigned char>(character[0]));
    return std::string("the byte ") + hex;
  }
  auto point = static_cast<unsigned long>(static_cast<unsigned char>(character[0]));
  if (length > 1) {
    point &= 0x7FUL >> length;
    for (std::size_t k = 1; k < length; ++k) {
      point = (point << 6) | (static_cast<unsigned char>(character[k]) & 0x3FUL);
    }
  }
  char code[16];
  std::snprintf(code, sizeof code, "U+%04lX", point);
  const bool control = point < 0x20 || point == 0x7F;
  return control ? std::string(code) : "\"" + character + "\" (" + code + ")";
}

std::size_t byteOrderMarksAt(const std::string& text) {
  std::size_t at = 0;
  while (text.compare(at, 3, "\xEF\xBB\xBF") == 0) {
    at += 3;
  }
  return at;
}

std::string storedText(const std::string& bytes, int codePage) {
  if (isUtf8(bytes)) {
    return bytes;
  }
  return fromCodePage(bytes, codePage).value_or(bytes);
}

std::string textToStore(const std::string& text, int codePage) {
  return inCodePage(text, codePage).value_or(text);
}

LineBuffer linesInCodePage(const LineBuffer& lines, int codePage, const std::string& file,
                           const std::string& reader) {
  LineBuffer result;
  for (const std::string& line : lines.lines()) {
    // Every code page a Windows program reads text in has ASCII as its first half; most lines
    // (and the long .vcf copies of a job list) are plain ASCII.
    if (std::all_of(line.begin(), line.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      result.add(line);
      continue;
    }
    auto converted = inCodePage(line, codePage);
    if (!converted) {
      throw UserError("Cannot create file \"" + file + "\". " + reader + " in code page " +
                      std::to_string(codePage) + ", which has no " +
                      characterShown(firstCharacterNotIn(line, codePage)) +
                      ". Use names and settings without it, or (under Wine) a locale whose code "
                      "page has it.");
    }
    result.add(std::move(*converted));
  }
  return result;
}

std::optional<std::string> inCodePage(const std::string& text, int codePage) {
  if (codePage == kUtf8CodePage) {
    return isUtf8(text) ? std::optional(text) : std::nullopt;
  }
  return encodedInCodePage(text, codePage);
}

std::optional<std::string> fromCodePage(const std::string& bytes, int codePage) {
  if (codePage == kUtf8CodePage) {
    return isUtf8(bytes) ? std::optional(bytes) : std::nullopt;
  }
  return decodedFromCodePage(bytes, codePage);
}

} // namespace qm
