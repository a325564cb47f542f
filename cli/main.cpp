#include "cli/clicommand.h"

#include <iostream>

int main(int argc, char** argv) {
  return qm::runCli(argc, argv, std::cout, std::cerr);
}
