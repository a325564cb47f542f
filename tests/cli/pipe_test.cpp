// quillmere-cli as a program at the start of a pipe whose reader has gone: a listing ends as
// other tools end, a conversion says what was lost. On Windows too, where the pipe is one of
// the system's own, as the command interpreter makes for "quillmere-cli keys | more".
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include "platform/nativetext_windows.h"
#include "platform/windowsarguments.h"

#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace qm {
namespace {

struct Ended {
  int status = -1;
  std::string err;
};

#ifdef _WIN32

// Runs quillmere-cli with `args` in `folder`, its standard output a pipe whose reading end is
// closed before it starts.
Ended runWithReaderGone(const std::vector<std::string>& args, const std::string& folder) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE outRead = nullptr;
  HANDLE outWrite = nullptr;
  HANDLE errRead = nullptr;
  HANDLE errWrite = nullptr;
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0) ||
      !CreatePipe(&errRead, &errWrite, &inherit, 0)) {
    ADD_FAILURE() << "no pipe";
    return {};
  }
  CloseHandle(outRead);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  const std::filesystem::path program = std::filesystem::absolute(QUILLMERE_CLI);
  std::vector<std::string> words{utf8Of(program)};
  words.insert(words.end(), args.begin(), args.end());
  std::wstring commandLine = wideOf(windowsCommandLine(words));
  // A user of its own: no settings or presets of whoever runs the tests.
  const test::ScopedEnv appData("APPDATA", folder + "\\appdata");
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr,
                                      nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                      hostPathOf(folder).wstring().c_str(), &startup, &process);
  for (HANDLE handle : {outWrite, errWrite, input}) {
    CloseHandle(handle);
  }
  Ended ended;
  std::array<char, 4096> buffer{};
  DWORD got = 0;
  while (started &&
         ReadFile(errRead, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
         got > 0) {
    ended.err.append(buffer.data(), got);
  }
  CloseHandle(errRead);
  DWORD status = 0;
  if (!started || WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process.hProcess, &status)) {
    ADD_FAILURE() << "quillmere-cli did not run or did not exit";
  } else {
    ended.status = static_cast<int>(status);
  }
  if (started) {
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  // The output of the command interpreter's code page comes with CR LF line ends.
  std::erase(ended.err, '\r');
  return ended;
}

#else

// Runs quillmere-cli with `args` in `folder`, its standard output a pipe whose reading end is
// closed before it starts.
Ended runWithReaderGone(const std::vector<std::string>& args, const std::string& folder) {
  int out[2];
  int err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) {
    ADD_FAILURE() << "no pipe";
    return {};
  }
  ::close(out[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<std::string> words{QUILLMERE_CLI};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  // A user of its own: no settings or presets of whoever runs the tests.
  std::vector<std::string> variables{"HOME=" + folder + "/home",
                                     "XDG_CONFIG_HOME=" + folder + "/config", "LC_ALL=C.UTF-8"};
  std::vector<char*> env;
  for (std::string& variable : variables) {
    env.push_back(variable.data());
  }
  env.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, QUILLMERE_CLI, &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  Ended ended;
  std::array<char, 4096> buffer{};
  for (ssize_t got = 0; spawned == 0 && (got = ::read(err[0], buffer.data(), buffer.size())) > 0;) {
    ended.err.append(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(err[0]);
  int status = 0;
  if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
    ADD_FAILURE() << "quillmere-cli did not run or did not exit";
    return ended;
  }
  ended.status = WEXITSTATUS(status);
  return ended;
}

#endif

TEST(ReaderGone, AListingEndsQuietly) {
  test::TempDrives temp;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"keys"}, std::vector<std::string>{"--help"},
        std::vector<std::string>{"convert", "--help"}}) {
    SCOPED_TRACE(args.back());
    const Ended ended = runWithReaderGone(args, temp.root().string());
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ended.err, "");
  }
}

TEST(ReaderGone, AConversionSaysItsListWasLost) {
  test::TempDrives temp;
  temp.put("C:\\v\\a_L.avi");
  temp.put("C:\\v\\a_R.avi");
  const Ended ended =
      runWithReaderGone({"convert", "--no-launch", "--left", "a_L.avi", "--right", "a_R.avi"},
                        temp.host("C:\\v").string());
  std::filesystem::remove_all(temp.host("C:\\v") / "config");
  std::filesystem::remove_all(temp.host("C:\\v") / "appdata");
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.err, "Standard output was closed before the list of written files reached it; "
                       "the command itself went to its end.\n");
  // The run itself wrote its scripts.
  EXPECT_EQ(temp.allFiles(), (std::vector<std::string>{"C:\\v\\a_L.avi", "C:\\v\\a_L.avs",
                                                       "C:\\v\\a_R.avi", "C:\\v\\a_R.avs"}));
}

} // namespace
} // namespace qm
