#include "handoff/batchtext.h"

#include "platform/windowsarguments.h"

namespace qm {
namespace {

bool blank(char c) {
  return c == ' ' || c == '\t';
}

// The word of `text` around `at`: up to blanks outside double quotes, as the command interpreter
// counts them.
std::string wordAt(const std::string& text, std::size_t at) {
  std::size_t begin = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < at; ++i) {
    if (text[i] == '"') {
      quoted = !quoted;
    } else if (!quoted && blank(text[i])) {
      begin = i + 1;
    }
  }
  std::size_t end = at;
  for (; end < text.size() && (quoted || !blank(text[end])); ++end) {
    if (text[end] == '"') {
      quoted = !quoted;
    }
  }
  return text.substr(begin, end - begin);
}

// A text as one step of the command interpreter leaves it, each character with where in the
// original text it came from.
struct Traced {
  std::string text;
  std::vector<std::size_t> from;

  void add(char c, std::size_t at) {
    text += c;
    from.push_back(at);
  }
};

BatchTextProblem problem(BatchTextIssue issue, const std::string& text, std::size_t at,
                         std::string what) {
  return {issue, at, std::move(what), wordAt(text, at), {}};
}

// The first step: percent signs, read on the whole line (`text` followed by `rest`), as in a batch
// file.
std::optional<BatchTextProblem> expandPercents(const std::string& text, const std::string& rest,
                                               Traced& out) {
  const std::string line = text + rest;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.add(text[i], i);
      continue;
    }
    const char next = i + 1 < line.size() ? line[i + 1] : '\0';
    if (next == '%') {
      out.add('%', i);
      ++i;
      continue;
    }
    if ((next >= '0' && next <= '9') || next == '*' || next == '~') {
      return problem(BatchTextIssue::BatchArgument, text, i, line.substr(i, 2));
    }
    // The name of a variable runs up to the next "%" or ":" (a substring or a substitution of
    // its value follows then). An unknown name is dropped with them, a known one is replaced.
    const std::size_t close = line.find_first_of("%:", i + 1);
    if (close == std::string::npos) {
      // With neither after it on the line, a batch file drops the "%".
      continue;
    }
    BatchTextProblem found =
        problem(BatchTextIssue::Variable, text, i, line.substr(i, close + 1 - i));
    found.name = line.substr(i + 1, close - i - 1);
    return found;
  }
  return std::nullopt;
}

// The second step: carets, double quotes and the characters that end or redirect a command.
std::optional<BatchTextProblem> readSpecials(const std::string& text, const std::string& rest,
                                             const Traced& in, Traced& out) {
  bool quoted = false;
  for (std::size_t i = 0; i < in.text.size(); ++i) {
    const char c = in.text[i];
    const std::size_t at = in.from[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == '^') {
      const char next = i + 1 < in.text.size() ? in.text[i + 1] : rest.empty() ? '\0' : rest[0];
      if (next == '"') {
        return problem(BatchTextIssue::CaretBeforeQuote, text, at, "^\"");
      }
      if (i + 1 < in.text.size()) {
        out.add(next, in.from[i + 1]);
        ++i;
      }
      continue;
    } else if (!quoted && (c == '&' || c == '|' || c == '<' || c == '>')) {
      const BatchTextIssue issue = c == '&'   ? BatchTextIssue::CommandSeparator
                                   : c == '|' ? BatchTextIssue::Pipe
                                   : c == '<' ? BatchTextIssue::InputRedirection
                                              : BatchTextIssue::OutputRedirection;
      return problem(issue, text, at, std::string(1, c));
    }
    out.add(c, at);
  }
  if (quoted) {
    // Every double quote left toggles: the last one opened.
    return problem(BatchTextIssue::UnclosedQuote, text, out.from[out.text.rfind('"')], "\"");
  }
  return std::nullopt;
}

} // namespace

BatchTextReading readBatchText(const std::string& text, const std::string& rest) {
  BatchTextReading reading;
  Traced expanded;
  if ((reading.problem = expandPercents(text, rest, expanded))) {
    return reading;
  }
  Traced handedOn;
  if ((reading.problem = readSpecials(text, rest, expanded, handedOn))) {
    return reading;
  }
  WindowsCommandLineReading split = readWindowsCommandLine(handedOn.text);
  if (split.doubledQuote) {
    reading.problem =
        problem(BatchTextIssue::DoubledQuote, text, handedOn.from[*split.doubledQuote], "\"\"");
  } else if (split.openQuote) {
    reading.problem =
        problem(BatchTextIssue::UnclosedRuntimeQuote, text, handedOn.from[*split.openQuote], "\"");
  } else {
    reading.arguments = std::move(split.arguments);
  }
  return reading;
}

} // namespace qm
