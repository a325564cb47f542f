/*
 * Parses a signed decimal text into a 32-bit integer with no leniency; tryParseStrictInt does the
 * work and reports failure, and parseStrictInt turns that failure into a UserError naming the
 * text.
 */
#include "platform/strictint.h"

#include "platform/error.h"

#include <limits>

namespace qm {

bool tryParseStrictInt(const std::string& text, std::int32_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) {
    return false;
  }
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') {
      return false;
    }
    magnitude = magnitude * 10 + (c - '0');
    // The magnitude may reach one past the maximum so that "-2147483648" parses, and stopping
    // there keeps the 64-bit sum from overflowing on long digit runs.
    if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) {
      return false;
    }
  }
  const std::int64_t signedValue = negative ? -magnitude : magnitude;
  // Only a positive 2147483648 is left to reject here.
  if (signedValue > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  value = static_cast<std::int32_t>(signedValue);
  return true;
}

std::int32_t parseStrictInt(const std::string& text) {
  std::int32_t value = 0;
  if (!tryParseStrictInt(text, value)) {
    throw UserError("'" + text + "' is not a valid integer value");
  }
  return value;
}

} // namespace qm
