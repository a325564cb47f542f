#include "cli/clicommand.h"
#include "cli/exitstatus.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include "platform/nativetext.h"

#include <windows.h>

#include <shellapi.h>
#endif

int main(int argc, char** argv) {
#ifndef _WIN32
  // A reader that went away (quillmere-cli ... | head) makes a write fail, which the run reports
  // with exit status 1, instead of ending the program on the spot with the encodes left behind.
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef _WIN32
  // The arguments as Windows holds them, in UTF-16, turned into UTF-8: the narrow ones have
  // passed through the ANSI code page, which loses every character it lacks.
  std::vector<std::string> arguments;
  int wideCount = 0;
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &wideCount); wide != nullptr) {
    for (int i = 0; i < wideCount; ++i) {
      arguments.push_back(qm::utf8OfWide(wide[i]));
    }
    LocalFree(wide);
  }
  std::vector<char*> utf8Argv;
  for (std::string& argument : arguments) {
    utf8Argv.push_back(argument.data());
  }
  utf8Argv.push_back(nullptr);
  if (!arguments.empty()) {
    argc = static_cast<int>(arguments.size());
    argv = utf8Argv.data();
  }
#endif
  int status = qm::runCli(argc, argv, std::cout, std::cerr);
  // What is still buffered for standard output must reach it too (a full disk, a closed stream).
  if ((std::fflush(stdout) != 0 || std::ferror(stdout) != 0) &&
      status == qm::exitCode(qm::ExitStatus::Done)) {
    std::cerr << "Cannot write the list of written files to standard output.\n";
    status = qm::exitCode(qm::ExitStatus::Failed);
  }
  return status;
}
