#pragma once

#include <cstdint>
#include <string>

namespace qm {

// Converts `text` holding a whole decimal number (an optional sign, then digits only, nothing
// around them) that fits a 32-bit signed integer. Anything else throws UserError
// "'<text>' is not a valid integer value".
std::int32_t parseStrictInt(const std::string& text);

// The same test without throwing: true and `value` set when `text` converts.
bool tryParseStrictInt(const std::string& text, std::int32_t& value);

} // namespace qm
