#include "platform/codepage.h"
#include "platform/codepage_system.h"
#include "platform/nativetext_windows.h"

#include <windows.h>

namespace qm {

int batchFileCodePage() {
  return static_cast<int>(GetOEMCP());
}

int ansiCodePage() {
  return static_cast<int>(GetACP());
}

namespace {

// `bytes` of code page `page` in UTF-16; nothing when a byte has no character there.
std::optional<std::wstring> wideOfCodePage(const std::string& bytes, UINT page) {
  const int size = static_cast<int>(bytes.size());
  const int wideSize =
      MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (wideSize <= 0) {
    return std::nullopt;
  }
  std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
  MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), wideSize);
  return wide;
}

} // namespace

std::optional<std::string> encodedInCodePage(const std::string& text, int codePage) {
  if (text.empty()) {
    return text;
  }
  const auto wide = wideOfCodePage(text, CP_UTF8);
  if (!wide) {
    return std::nullopt;
  }
  const auto page = static_cast<UINT>(codePage);
  const int wideSize = static_cast<int>(wide->size());
  // No best-fit look-alikes, and a character with no form there sets usedDefault.
  BOOL usedDefault = FALSE;
  const int outSize = WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide->data(), wideSize,
                                          nullptr, 0, nullptr, &usedDefault);
  if (outSize <= 0 || usedDefault) {
    return std::nullopt;
  }
  std::string result(static_cast<std::size_t>(outSize), '\0');
  WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide->data(), wideSize, result.data(), outSize,
                      nullptr, &usedDefault);
  if (usedDefault) {
    return std::nullopt;
  }
  return result;
}

std::optional<std::string> decodedFromCodePage(const std::string& bytes, int codePage) {
  if (bytes.empty()) {
    return bytes;
  }
  const auto wide = wideOfCodePage(bytes, static_cast<UINT>(codePage));
  if (!wide) {
    return std::nullopt;
  }
  return utf8OfWide(*wide);
}

} // namespace qm
