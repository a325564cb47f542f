// Strict integer conversion: accepted exactly when the text is an optional sign and decimal
// digits whose value fits 32 bits, with that value; rejected text gets the documented message.
#include "platform/strictint.h"
#include "fuzz/fuzzsupport.h"
#include "platform/error.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace {

using qm::fuzz::check;

// The value `text` stands for, worked out independently of the code under test.
std::optional<std::int64_t> expectedValue(const std::string& text) {
  std::size_t i = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
  if (i == text.size()) {
    return std::nullopt;
  }
  for (std::size_t j = i; j < text.size(); ++j) {
    if (text[j] < '0' || text[j] > '9') {
      return std::nullopt;
    }
  }
  while (i + 1 < text.size() && text[i] == '0') {
    ++i;
  }
  if (text.size() - i > 10) {
    return std::nullopt;
  }
  const std::int64_t magnitude = std::stoll(text.substr(i));
  const std::int64_t value = text[0] == '-' ? -magnitude : magnitude;
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = qm::fuzz::textOf(data, size);
  const auto expected = expectedValue(text);

  std::int32_t value = 7;
  const bool accepted = qm::tryParseStrictInt(text, value);
  check(accepted == expected.has_value(), "tryParseStrictInt accepts exactly the integers");
  check(!accepted || value == *expected, "tryParseStrictInt yields the value of the text");
  check(accepted || value == 7, "a rejected text leaves the value alone");

  try {
    const std::int32_t parsed = qm::parseStrictInt(text);
    check(accepted && parsed == value, "parseStrictInt agrees with tryParseStrictInt");
    // The canonical form of an accepted value converts back to the same value.
    check(qm::parseStrictInt(std::to_string(parsed)) == parsed, "the value round-trips");
  } catch (const qm::UserError& e) {
    check(!accepted, "parseStrictInt throws only for rejected text");
    // what() ends at a NUL byte of the text, so the message is compared that far.
    const std::string message = "'" + text + "' is not a valid integer value";
    check(std::string(e.what()) == message.c_str(), "the message names the rejected text");
  }
  return 0;
}
