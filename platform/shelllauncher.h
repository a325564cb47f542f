#pragma once

#include "platform/drivemap.h"
#include "platform/launcher.h"

#include <string>
#include <vector>

namespace qm {

// The real start of a program or batch file, without waiting for it. On Windows it is the
// shell's "open". Elsewhere it is Wine, found on PATH and inheriting WINEPREFIX: a batch file
// runs as `wine cmd /c <its Windows path>`, a program as `wine <its Windows path> <arguments>`,
// each in the host form of the request's working folder. No shell ever parses the arguments.
class ShellLauncher : public Launcher {
public:
  // `driveMap` turns the request's Windows paths into host paths; it should come from the same
  // Wine prefix that the started Wine uses.
  explicit ShellLauncher(DriveMap driveMap);

  // Throws UserError "Cannot start \"<file>\". <reason>" when the file or its working folder
  // cannot be found, or the start itself fails.
  void open(const LaunchRequest& request) override;

private:
  DriveMap m_driveMap;
};

// The argument vector that starts `request` through Wine (the first entry is "wine").
std::vector<std::string> wineArguments(const LaunchRequest& request);

// `arguments` joined into one Windows command-line text that a program splits back into the
// same list (quoting and backslashes as the C runtime reads them).
std::string windowsCommandLine(const std::vector<std::string>& arguments);

} // namespace qm
