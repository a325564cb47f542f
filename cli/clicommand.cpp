#include "cli/clicommand.h"

namespace qm {

int runCli(int /*argc*/, char** /*argv*/, std::ostream& /*out*/, std::ostream& /*err*/) {
  return 0;
}

} // namespace qm
