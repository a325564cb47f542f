#include "platform/commandline.h"

#include "platform/nativetext_windows.h"

#include <windows.h>

#include <shellapi.h>

#include <io.h>

#include <csignal>

namespace qm {

std::vector<std::string> programArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  int wideCount = 0;
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &wideCount); wide != nullptr) {
    for (int i = 0; i < wideCount; ++i) {
      arguments.push_back(utf8OfWide(wide[i]));
    }
    LocalFree(wide);
  }
  if (arguments.empty()) {
    arguments.assign(argv, argv + argc);
  }
  return arguments;
}

// Windows has no signal for a closed reader: the write fails on its own.
void keepRunningWhenReaderCloses() {}

bool standardErrorIsTerminal() {
  return ::_isatty(2) != 0;
}

bool standardOutputReaderGone() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE || GetFileType(out) != FILE_TYPE_PIPE) {
    return false;
  }
  // A write of nothing adds nothing to the pipe, but fails as any write does once no reader
  // holds its other end.
  DWORD written = 0;
  if (WriteFile(out, "", 0, &written, nullptr)) {
    return false;
  }
  const DWORD error = GetLastError();
  return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
}

std::vector<int> cancelSignals() {
  return {SIGINT, SIGTERM};
}

namespace commandline_system {

// A path is its own Windows form, except in a folder that --drive names as a drive for the run:
// there it takes that drive's name.
std::string formOfWindowsPath(const std::string& arg, const DriveMap& map) {
  return map.toWindows(hostPathOf(arg).lexically_normal()).value_or(arg);
}

// Host paths are Windows paths: every name reads the same in both forms.
void checkHostName(const std::filesystem::path&) {}

} // namespace commandline_system
} // namespace qm
