#pragma once

#include <iosfwd>

namespace qm {

// quillmere-cli: parses `argc`/`argv`, runs the command, writes the files written to `out` and
// errors to `err`; "-" as a --left-from or --right-from list reads `in`. Returns the exit
// status: 0 done, 1 stopped with an error (anything unexpected, and a failed write to `out`,
// included), 2 usage error, 3 stopped for missing MVC-separated files, 4 every file written but
// an encoder could not be started, 5 (with --wait) every encoder started but one of them ended
// with a failure, 6 (with --encode) an encode of the queue failed or was cancelled. Throws
// nothing.
int runCli(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err);
// The same, with "-" reading standard input.
int runCli(int argc, char** argv, std::ostream& out, std::ostream& err);

} // namespace qm
