#include "cli/clicommand.h"
#include "cli/exitstatus.h"
#include "platform/commandline.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  qm::keepRunningWhenReaderCloses();
  std::vector<std::string> arguments = qm::programArguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) {
    pointers.push_back(argument.data());
  }
  pointers.push_back(nullptr);
  int status =
      qm::runCli(static_cast<int>(arguments.size()), pointers.data(), std::cout, std::cerr);
  // What is still buffered for standard output must reach it too (a full disk). A reader gone
  // is told apart by runCli, which ends the command accordingly.
  if ((std::fflush(stdout) != 0 || std::ferror(stdout) != 0) &&
      status == qm::exitCode(qm::ExitStatus::Done) && !qm::standardOutputReaderGone()) {
    std::cerr << "Cannot write the list of written files to standard output.\n";
    status = qm::exitCode(qm::ExitStatus::Failed);
  }
  return status;
}
