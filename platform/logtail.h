#pragma once

#include <cstddef>
#include <string>

namespace qm {

// The last lines of `log` (the end of a program's log) that hold more than blanks, at most
// `count`, each after a line break and two blanks; a carriage return ends a line as well, since
// ffmpeg rewrites its status line with one. A line that begins with `leftOut` (when it is not
// empty) does not count. Empty when no line counts.
std::string lastLogLines(const std::string& log, std::size_t count,
                         const std::string& leftOut = {});

} // namespace qm
