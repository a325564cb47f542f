#include "platform/linecutter.h"

#include <algorithm>

namespace qm {

void LineCutter::cut(std::string_view text, std::string& kept) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end;
    const std::size_t room = m_cap - std::min(m_column, m_cap);
    kept.append(text.substr(0, std::min(length, room)));
    if (end == std::string_view::npos) {
      m_column = std::min(m_column + length, m_cap); // never wraps round
      return;
    }
    kept += '\n';
    m_column = 0;
    text.remove_prefix(end + 1);
  }
}

} // namespace qm
