#pragma once

#include <iosfwd>

namespace qm {

// quillmere-cli: parses `argc`/`argv`, runs the command, writes the files written to `out` and
// errors to `err`. Returns the exit status: 0 done, 1 stopped with an error, 2 usage error,
// 3 stopped for missing MVC-separated files, 4 every file written but an encoder could not be
// started, 5 (with --wait) every encoder started but one of them ended with a failure.
int runCli(int argc, char** argv, std::ostream& out, std::ostream& err);

} // namespace qm
