#pragma once

#include <string>
#include <vector>

namespace qm::test {

// How one quillmere-cli command ended: its exit status and what it wrote to each stream.
struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs quillmere-cli in this process with `args` (the arguments after the program name) and
// `input` as its standard input.
CliResult runQuillmereCli(std::vector<std::string> args, const std::string& input = "");

} // namespace qm::test
