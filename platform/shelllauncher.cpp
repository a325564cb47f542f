#include "platform/shelllauncher.h"

#include "platform/error.h"
#include "platform/winpath.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;
#endif

namespace qm {
namespace {

[[noreturn]] void cannotStart(const std::string& file, const std::string& why) {
  throw UserError("Cannot start \"" + file + "\". " + why);
}

bool isBatchFile(const std::string& file) {
  const std::string name = winpath::Name(file);
  const std::string ext = winpath::CaseKey(name.substr(winpath::NoExt(name).size()));
  return ext == ".bat" || ext == ".cmd";
}

} // namespace

ShellLauncher::ShellLauncher(DriveMap driveMap) : m_driveMap(std::move(driveMap)) {}

std::vector<std::string> wineArguments(const LaunchRequest& request) {
  std::vector<std::string> argv{"wine"};
  if (isBatchFile(request.file)) {
    argv.insert(argv.end(), {"cmd", "/c"});
  }
  argv.push_back(request.file);
  argv.insert(argv.end(), request.arguments.begin(), request.arguments.end());
  return argv;
}

std::string windowsCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) {
      line += ' ';
    }
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
      line += argument;
      continue;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (char c : argument) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      // Backslashes count double only in front of a quote.
      line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
  }
  return line;
}

#ifdef _WIN32

void ShellLauncher::open(const LaunchRequest& request) {
  const std::string parameters = windowsCommandLine(request.arguments);
  const auto result = reinterpret_cast<INT_PTR>(ShellExecuteA(
      nullptr, "open", request.file.c_str(), parameters.c_str(),
      request.workingFolder.empty() ? nullptr : request.workingFolder.c_str(), SW_SHOWNORMAL));
  if (result <= 32) {
    cannotStart(request.file, std::system_category().message(static_cast<int>(GetLastError())));
  }
}

#else

void ShellLauncher::open(const LaunchRequest& request) {
  const auto file = m_driveMap.toHost(request.file);
  std::error_code ec;
  if (!file || !std::filesystem::is_regular_file(*file, ec)) {
    cannotStart(request.file, "The file does not exist.");
  }
  std::optional<std::filesystem::path> folder;
  if (!request.workingFolder.empty()) {
    folder = m_driveMap.toHost(request.workingFolder);
    if (!folder || !std::filesystem::is_directory(*folder, ec)) {
      cannotStart(request.file, "Its folder \"" + request.workingFolder + "\" does not exist.");
    }
  }

  const std::vector<std::string> arguments = wineArguments(request);
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (folder) {
    posix_spawn_file_actions_addchdir_np(&actions, folder->c_str());
  }
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    cannotStart(request.file, std::string("wine: ") + std::strerror(error));
  }
  // Nothing waits for the program, but its exit is collected so that no zombie stays behind.
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // The program runs all the same; only its exit stays uncollected until this process ends.
  }
}

#endif

} // namespace qm
