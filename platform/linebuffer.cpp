#include "platform/linebuffer.h"

#include <iterator>
#include <utility>

namespace qm {

void LineBuffer::add(std::string line) {
  m_lines.push_back(std::move(line));
}

void LineBuffer::addAll(const LineBuffer& other) {
  m_lines.insert(m_lines.end(), other.m_lines.begin(), other.m_lines.end());
}

void LineBuffer::addAll(LineBuffer&& other) {
  if (m_lines.empty()) {
    m_lines = std::move(other.m_lines);
  } else {
    m_lines.insert(m_lines.end(), std::make_move_iterator(other.m_lines.begin()),
                   std::make_move_iterator(other.m_lines.end()));
  }
  other.m_lines.clear();
}

void LineBuffer::clear() {
  m_lines.clear();
}

LineBuffer LineBuffer::fromText(const std::string& text) {
  LineBuffer buffer;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      buffer.add(std::move(line));
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        ++i;
      }
    } else {
      line += c;
    }
  }
  if (!line.empty()) {
    buffer.add(std::move(line));
  }
  return buffer;
}

std::string LineBuffer::toText() const {
  std::size_t size = 0;
  for (const auto& line : m_lines) {
    size += line.size() + 2;
  }
  std::string text;
  text.reserve(size);
  for (const auto& line : m_lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

} // namespace qm
