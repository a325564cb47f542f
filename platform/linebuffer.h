#pragma once

#include <string>
#include <vector>

namespace qm {

// An ordered list of text lines: the unit in which every generated file is built.
class LineBuffer {
public:
  LineBuffer() = default;

  void add(std::string line);
  void addAll(const LineBuffer& other);
  void addAll(LineBuffer&& other); // moves the lines of `other`
  void clear();

  bool empty() const { return m_lines.empty(); }
  std::size_t size() const { return m_lines.size(); }
  const std::string& operator[](std::size_t i) const { return m_lines[i]; }
  const std::vector<std::string>& lines() const { return m_lines; }

  // Splits `text` into lines at CR, LF or CR LF; a final line break adds no empty line.
  static LineBuffer fromText(const std::string& text);
  // Every line followed by CR LF, the last one too.
  std::string toText() const;

  bool operator==(const LineBuffer&) const = default;

private:
  std::vector<std::string> m_lines;
};

} // namespace qm
