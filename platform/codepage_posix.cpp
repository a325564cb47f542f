#include "platform/codepage.h"
#include "platform/codepage_system.h"

#include <clocale>
#include <cstdlib>

#include <iconv.h>

namespace qm {
namespace {

// The locale Wine takes from its environment: LC_ALL, else LC_CTYPE, else LANG; "C" when none is
// set or the system does not have it, as Wine then falls back to "C".
std::string wineLocale() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') {
      continue;
    }
    locale_t probe = newlocale(LC_CTYPE_MASK, value, static_cast<locale_t>(nullptr));
    if (probe == static_cast<locale_t>(nullptr)) {
      return "C";
    }
    freelocale(probe);
    return value;
  }
  return "C";
}

// `text` from code page `from` to code page `to` (iconv's names); nothing unless all of it goes.
std::optional<std::string> converted(const std::string& text, const std::string& from,
                                     const std::string& to) {
  iconv_t converter = iconv_open(to.c_str(), from.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    return std::nullopt;
  }
  std::string input = text;
  std::string result(text.size() * 4 + 16, '\0');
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

} // namespace

int batchFileCodePage() {
  return oemCodePageOfLocale(wineLocale());
}

int ansiCodePage() {
  return ansiCodePageOfLocale(wineLocale());
}

std::optional<std::string> encodedInCodePage(const std::string& text, int codePage) {
  return converted(text, "UTF-8", "CP" + std::to_string(codePage));
}

std::optional<std::string> decodedFromCodePage(const std::string& bytes, int codePage) {
  return converted(bytes, "CP" + std::to_string(codePage), "UTF-8");
}

} // namespace qm
