#include "platform/codepage.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <clocale>
#include <iconv.h>
#endif

namespace qm {
namespace {

struct LocaleCodePage {
  std::string_view prefix; // language, or language and territory ("en_GB")
  int codePage;
};

// The longest matching prefix wins, so a territory can differ from its language.
constexpr std::array kOemCodePages{
    LocaleCodePage{"en", 437},    LocaleCodePage{"en_GB", 850}, LocaleCodePage{"en_AU", 850},
    LocaleCodePage{"en_CA", 850}, LocaleCodePage{"en_NZ", 850}, LocaleCodePage{"en_IE", 850},
    LocaleCodePage{"af", 850},    LocaleCodePage{"ca", 850},    LocaleCodePage{"da", 850},
    LocaleCodePage{"de", 850},    LocaleCodePage{"es", 850},    LocaleCodePage{"eu", 850},
    LocaleCodePage{"fi", 850},    LocaleCodePage{"fo", 850},    LocaleCodePage{"fr", 850},
    LocaleCodePage{"ga", 850},    LocaleCodePage{"gl", 850},    LocaleCodePage{"id", 850},
    LocaleCodePage{"is", 850},    LocaleCodePage{"it", 850},    LocaleCodePage{"ms", 850},
    LocaleCodePage{"nb", 850},    LocaleCodePage{"nl", 850},    LocaleCodePage{"nn", 850},
    LocaleCodePage{"no", 850},    LocaleCodePage{"pt", 850},    LocaleCodePage{"sv", 850},
    LocaleCodePage{"sw", 437},    LocaleCodePage{"cs", 852},    LocaleCodePage{"hr", 852},
    LocaleCodePage{"hu", 852},    LocaleCodePage{"pl", 852},    LocaleCodePage{"ro", 852},
    LocaleCodePage{"sk", 852},    LocaleCodePage{"sl", 852},    LocaleCodePage{"sq", 852},
    LocaleCodePage{"bs", 852},    LocaleCodePage{"sr", 855},    LocaleCodePage{"ru", 866},
    LocaleCodePage{"uk", 866},    LocaleCodePage{"be", 866},    LocaleCodePage{"bg", 866},
    LocaleCodePage{"mk", 866},    LocaleCodePage{"kk", 866},    LocaleCodePage{"el", 737},
    LocaleCodePage{"tr", 857},    LocaleCodePage{"az", 857},    LocaleCodePage{"he", 862},
    LocaleCodePage{"ar", 720},    LocaleCodePage{"fa", 720},    LocaleCodePage{"lt", 775},
    LocaleCodePage{"lv", 775},    LocaleCodePage{"et", 775},    LocaleCodePage{"vi", 1258},
    LocaleCodePage{"th", 874},    LocaleCodePage{"ja", 932},    LocaleCodePage{"zh", 936},
    LocaleCodePage{"zh_TW", 950}, LocaleCodePage{"zh_HK", 950}, LocaleCodePage{"zh_MO", 950},
    LocaleCodePage{"ko", 949},
};

} // namespace

int oemCodePageOfLocale(const std::string& locale) {
  // "sr_RS@latin": Serbian in Latin letters, which Windows gives the Central European page.
  if (locale.starts_with("sr") && locale.find("@latin") != std::string::npos) {
    return 852;
  }
  const std::string name = locale.substr(0, locale.find_first_of(".@"));
  int best = 437;
  std::size_t bestLength = 0;
  for (const LocaleCodePage& entry : kOemCodePages) {
    const bool matches = name.starts_with(entry.prefix) &&
                         (name.size() == entry.prefix.size() || name[entry.prefix.size()] == '_');
    if (matches && entry.prefix.size() > bestLength) {
      best = entry.codePage;
      bestLength = entry.prefix.size();
    }
  }
  return best;
}

#ifdef _WIN32

int batchFileCodePage() {
  return static_cast<int>(GetOEMCP());
}

std::optional<std::string> inCodePage(const std::string& text, int codePage) {
  if (text.empty()) {
    return text;
  }
  const int size = static_cast<int>(text.size());
  const int wideSize =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (wideSize <= 0) {
    return std::nullopt;
  }
  std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), wideSize);
  BOOL usedDefault = FALSE;
  const int outSize = WideCharToMultiByte(static_cast<UINT>(codePage), WC_NO_BEST_FIT_CHARS,
                                          wide.data(), wideSize, nullptr, 0, nullptr, &usedDefault);
  if (outSize <= 0 || usedDefault) {
    return std::nullopt;
  }
  std::string result(static_cast<std::size_t>(outSize), '\0');
  WideCharToMultiByte(static_cast<UINT>(codePage), WC_NO_BEST_FIT_CHARS, wide.data(), wideSize,
                      result.data(), outSize, nullptr, &usedDefault);
  if (usedDefault) {
    return std::nullopt;
  }
  return result;
}

#else

int batchFileCodePage() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') {
      continue;
    }
    // Wine falls back to "C" when the system does not have the locale.
    locale_t probe = newlocale(LC_CTYPE_MASK, value, static_cast<locale_t>(nullptr));
    if (probe == static_cast<locale_t>(nullptr)) {
      return oemCodePageOfLocale("C");
    }
    freelocale(probe);
    return oemCodePageOfLocale(value);
  }
  return oemCodePageOfLocale("C");
}

std::optional<std::string> inCodePage(const std::string& text, int codePage) {
  const std::string target = "CP" + std::to_string(codePage);
  iconv_t converter = iconv_open(target.c_str(), "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    return std::nullopt;
  }
  std::string input = text;
  std::string result(text.size() * 2 + 16, '\0');
  char* in = input.data();
  std::size_t inLeft = input.size();
  char* out = result.data();
  std::size_t outLeft = result.size();
  const std::size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
  const bool whole =
      done != static_cast<std::size_t>(-1) && inLeft == 0 &&
      iconv(converter, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1);
  iconv_close(converter);
  if (!whole) {
    return std::nullopt;
  }
  result.resize(result.size() - outLeft);
  return result;
}

#endif

} // namespace qm
