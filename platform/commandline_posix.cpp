#include "platform/commandline.h"

#include "platform/filenames.h"

#include <csignal>

#include <poll.h>
#include <unistd.h>

namespace qm {

std::vector<std::string> programArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void keepRunningWhenReaderCloses() {
  std::signal(SIGPIPE, SIG_IGN);
}

bool standardErrorIsTerminal() {
  return ::isatty(2) == 1;
}

bool standardOutputReaderGone() {
  // The writing end of a pipe polls as an error once no reader holds the other end.
  pollfd out{1, POLLOUT, 0};
  return ::poll(&out, 1, 0) == 1 && (out.revents & POLLERR) != 0;
}

std::vector<int> cancelSignals() {
  return {SIGINT, SIGTERM, SIGHUP};
}

namespace commandline_system {

std::string formOfWindowsPath(const std::string& arg, const DriveMap&) {
  return arg;
}

// A backslash, colon or the like in a host name would become a folder separator or another name
// in the Windows form, which then names another file.
void checkHostName(const std::filesystem::path& host) {
  filenames::CheckHostName(host.string());
}

} // namespace commandline_system
} // namespace qm
