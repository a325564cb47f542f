#pragma once

#include <string>
#include <vector>

namespace qm {

// What the shell's "open" is asked to start: a file (a program or a batch file, as a Windows
// path), its arguments as a list, and the Windows folder it starts in (empty: not set).
struct LaunchRequest {
  std::string file;
  std::vector<std::string> arguments;
  std::string workingFolder;

  bool operator==(const LaunchRequest&) const = default;
};

// Starts programs the way the Windows shell's "open" does; nothing waits for them.
class Launcher {
public:
  virtual ~Launcher() = default;
  // Throws UserError naming the file when the start fails.
  virtual void open(const LaunchRequest& request) = 0;
};

} // namespace qm
