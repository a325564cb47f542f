/*
 * Runs the command-line entry point inside the test process, with a string as its standard input,
 * and returns the status and both captured output streams.
 */
#include "clirun.h"

#include "cli/clicommand.h"

#include <sstream>

namespace qm::test {

CliResult runQuillmereCli(std::vector<std::string> args, const std::string& input) {
  args.insert(args.begin(), "quillmere-cli");
  std::vector<char*> argv;
  for (auto& arg : args) {
    // Each pointer aims into a string held by `args`, so `args` must stay alive and unchanged
    // until `runCli` returns.
    argv.push_back(arg.data());
  }
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  CliResult result;
  result.status = runCli(static_cast<int>(argv.size()), argv.data(), in, out, err);
  result.out = out.str();
  result.err = err.str();
  return result;
}

} // namespace qm::test
