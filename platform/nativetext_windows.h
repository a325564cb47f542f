#pragma once

#include "platform/nativetext.h"

#include <string>

// For the Windows sources of platform/ only: the system's own text is UTF-16.
namespace qm {

// UTF-8 to UTF-16 and back; a malformed sequence becomes U+FFFD.
std::wstring wideOf(const std::string& utf8);
std::string utf8OfWide(const std::wstring& wide);
// The errno value closest to a Windows error code, so that both systems name a failure alike.
int errnoOfWindowsError(unsigned long error);

} // namespace qm
