#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qm {

// What in a part of a batch-file line the command interpreter, or the C runtime of the program
// the line calls, does not read as plain arguments of that program.
enum class BatchTextIssue {
  CommandSeparator,     // "&" outside double quotes: what follows is a command of its own
  Pipe,                 // "|" outside double quotes: the output goes to what follows
  InputRedirection,     // "<" outside double quotes: the input comes from the file named after it
  OutputRedirection,    // ">" outside double quotes: the output goes into the file named after it
  Variable,             // "%NAME%" or "%NAME:": (part of) the value of an environment variable as
                        // the batch file runs, or nothing
  BatchArgument,        // "%0" to "%9", "%*", "%~...": the batch file's own arguments
  CaretBeforeQuote,     // "^\"" outside double quotes, which Wine's and Windows' interpreters
                        // read differently
  UnclosedQuote,        // a double quote without its closing one, to the command interpreter
  UnclosedRuntimeQuote, // the same to the C runtime, which reads \" as a quote character
  DoubledQuote,         // "\"\"" inside double quotes, which runtimes of different ages read
                        // differently
};

struct BatchTextProblem {
  BatchTextIssue issue;
  std::size_t at = 0; // where in the text it begins
  std::string what;   // the characters concerned, "&" or "%PATH%"
  std::string word;   // the word of the text (up to blanks outside double quotes) that holds it
  std::string name;   // Variable: the name of the variable
};

// The arguments that a program called by a batch-file line receives from the part `text` of that
// line, or the first problem that makes them depend on more than the text. The command
// interpreter reads a batch-file line (Windows' and Wine's alike) in two steps: "%%" becomes "%",
// a "%" with neither "%" nor ":" after it on the line is dropped (`rest` is the line's text after
// `text`), and "%NAME%", "%NAME:", "%0" to "%9", "%*" and "%~" name values only known as the
// batch file runs; then "^" outside double quotes gives the character after it as it is, and "&",
// "|", "<" and ">" outside double quotes end the command or redirect it. The program's C runtime
// splits what is left into arguments (see readWindowsCommandLine). `text` must follow a blank
// outside double quotes on the line, and `rest` must begin with a blank: `text` then ends outside
// double quotes to both readers, or it has a problem.
struct BatchTextReading {
  std::vector<std::string> arguments;
  std::optional<BatchTextProblem> problem;
};
BatchTextReading readBatchText(const std::string& text, const std::string& rest);

} // namespace qm
