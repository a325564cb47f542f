#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

// The longest line of a program's output that is kept, in bytes: a longer line is cut there.
inline constexpr std::size_t kOutputLineCap = 4096;

// Keeps text that arrives in pieces to lines of at most `cap` bytes: the rest of a longer line is
// dropped up to its line break (LF), so text without line breaks never grows what is held.
class LineCutter {
public:
  explicit LineCutter(std::size_t cap = kOutputLineCap) : m_cap(cap) {}
  // Appends to `kept` what of `text` is kept: each line's first `cap` bytes and its line break.
  void cut(std::string_view text, std::string& kept);

private:
  std::size_t m_cap;
  std::size_t m_column = 0; // bytes of the current line seen so far, kept or not
};

} // namespace qm
