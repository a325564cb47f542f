#include "cli/clicommand.h"

#include <cstdio>
#include <iostream>

int main(int argc, char** argv) {
  int status = qm::runCli(argc, argv, std::cout, std::cerr);
  // What is still buffered for standard output must reach it too (a full disk, a closed stream).
  if ((std::fflush(stdout) != 0 || std::ferror(stdout) != 0) && status == 0) {
    std::cerr << "Cannot write the list of written files to standard output.\n";
    status = 1;
  }
  return status;
}
