// The process layer on POSIX systems, with the shell as the program started.

#include "platform/error.h"
#include "platform/linecutter.h"
#include "platform/process.h"
#include "support/testsupport.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include <signal.h>

namespace qm::test {
namespace {

using Clock = std::chrono::steady_clock;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A start of `/bin/sh -c <script>` with its output and error in a pipe.
ProcessStart shell(const std::string& script) {
  ProcessStart start;
  start.name = "sh";
  start.program = "/bin/sh";
  start.arguments = {"-c", script};
  start.output = {StreamTarget::Kind::Pipe, {}, {}};
  start.error = start.output;
  return start;
}

// All that `process` prints until it ends.
std::string readAll(Process& process) {
  std::string text;
  while (true) {
    const bool ended = process.poll().has_value();
    text += process.readOutput();
    if (ended) {
      return text + process.readOutput();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

struct ProcessCase {
  std::string name;
  std::function<void(ProcessStart&, const std::filesystem::path& folder)> set;
  std::string output;       // what it prints into its pipe
  int status;               // its exit status
  std::string file;         // what out.txt of its folder holds at the end ("-": no file)
  std::string before = "-"; // what out.txt holds before the start ("-": nothing)
};

void PrintTo(const ProcessCase& c, std::ostream* os) {
  *os << c.name;
}

class ProcessStarts : public ::testing::TestWithParam<ProcessCase> {};

TEST_P(ProcessStarts, EndAsDescribed) {
  const ProcessCase& c = GetParam();
  TempDrives temp;
  const auto file = temp.root() / "out.txt";
  if (c.before != "-") {
    std::ofstream(file, std::ios::binary) << c.before;
  }
  ProcessStart start;
  c.set(start, temp.root());
  const auto process = startProcess(start);
  EXPECT_EQ(readAll(*process), c.output);
  EXPECT_EQ(process->wait(), c.status);
  EXPECT_EQ(process->poll(), c.status);
  EXPECT_EQ(std::filesystem::exists(file) ? readFile(file) : "-", c.file);
}

const std::string kLongLine(10000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Posix, ProcessStarts,
    ::testing::Values(
        ProcessCase{
            "OutputAndErrorToThePipe",
            [](ProcessStart& s, const auto&) { s = shell("echo out; echo err >&2; exit 3"); },
            "out\nerr\n", 3, "-"},
        ProcessCase{"LinesCutAtTheCap",
                    [](ProcessStart& s, const auto&) {
                      s = shell("printf '%s\\n' " + kLongLine + "; echo next");
                    },
                    std::string(kOutputLineCap, 'x') + "\nnext\n", 0, "-"},
        ProcessCase{"ExitStatusOfASignal",
                    [](ProcessStart& s, const auto&) { s = shell("kill -TERM $$"); }, "",
                    128 + SIGTERM, "-"},
        ProcessCase{"AFileAppendedTo",
                    [](ProcessStart& s, const auto& folder) {
                      s = shell("echo out; echo err >&2");
                      s.output = {StreamTarget::Kind::File, folder / "out.txt", "out"};
                      s.error = s.output;
                    },
                    "", 0, "before\nout\nerr\n", "before\n"},
        ProcessCase{"AFileEmptiedFirst",
                    [](ProcessStart& s, const auto& folder) {
                      s = shell("echo out");
                      s.output = {StreamTarget::Kind::EmptyFile, folder / "out.txt", "out"};
                    },
                    "", 0, "out\n", "before\n"},
        ProcessCase{"ANoteAndRemovalsAtTheEnd",
                    [](ProcessStart& s, const auto& folder) {
                      s = shell("echo out; exit 4");
                      s.output = {StreamTarget::Kind::EmptyFile, folder / "out.txt", "out"};
                      s.endNote = "\r\nended with ";
                      std::filesystem::create_directory(folder / "gone");
                      std::ofstream(folder / "gone" / "link");
                      s.removeAtEnd = {folder / "gone" / "link", folder / "gone"};
                    },
                    "", 4, "out\n\r\nended with 4.\r\n"}),
    [](const auto& info) { return info.param.name; });

// The input from nothing, the folder and the environment: what it prints depends on the test's
// own folder.
TEST(Process, StartsInItsFolderWithTheEnvironmentDefaultsAndNoInput) {
  TempDrives temp;
  ::setenv("QM_PROCESS_B", "set", 1);
  ProcessStart start = shell("read line; echo \"[$line] $QM_PROCESS_A $QM_PROCESS_B\"; pwd -P");
  start.folder = std::filesystem::canonical(temp.root());
  start.environmentDefaults = {"QM_PROCESS_A=added", "QM_PROCESS_B=not"};
  const auto process = startProcess(start);
  EXPECT_EQ(readAll(*process), "[] added set\n" + start.folder.string() + "\n");
  ::unsetenv("QM_PROCESS_B");
}

// A program that prints without pause cannot keep a read from returning.
TEST(Process, AReadIsBounded) {
  const auto process = startProcess(shell("yes"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::size_t total = 0;
  for (int i = 0; i < 3; ++i) {
    const std::string text = process->readOutput();
    EXPECT_LE(text.size(), kOutputReadLimit);
    total += text.size();
  }
  EXPECT_GT(total, 0u);
  process->kill();
  EXPECT_EQ(process->poll(), 128 + SIGKILL);
}

// terminate() reaches what the program started in its group, and returns at once.
TEST(Process, TerminateReachesAGrandchildInTheGroup) {
  ProcessStart start = shell("sleep 60 & echo $!; wait");
  start.ownGroup = true;
  const auto process = startProcess(start);
  std::string printed;
  for (int i = 0; i < 400 && printed.find('\n') == std::string::npos; ++i) {
    printed += process->readOutput();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const pid_t grandchild = std::stoi(printed);
  ASSERT_EQ(::kill(grandchild, 0), 0);
  const auto before = Clock::now();
  process->terminate();
  EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(200));
  EXPECT_EQ(process->wait(), 128 + SIGTERM);
  EXPECT_NE(::kill(grandchild, 0), 0) << "the grandchild runs on";
}

// A start that waits for an earlier one returns at once, and starts once that one has ended.
TEST(Process, AStartWaitsForTheEarlierOnes) {
  TempDrives temp;
  const auto file = temp.root() / "out.txt";
  ProcessStart first = shell("sleep 0.5; echo first >> out.txt");
  first.folder = temp.root();
  const auto earlier = startProcess(first);
  // It runs on after the thread that started it has ended.
  ProcessStart second = shell("sleep 0.3; echo second >> out.txt");
  second.folder = temp.root();
  second.after = {earlier};
  const auto before = Clock::now();
  const auto later = startProcess(second);
  EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(300));
  EXPECT_TRUE(later->pending());
  EXPECT_EQ(later->poll(), std::nullopt);
  later->waitForStart();
  EXPECT_FALSE(later->pending());
  EXPECT_EQ(later->wait(), 0);
  EXPECT_EQ(readFile(file), "first\nsecond\n");
  EXPECT_EQ(later->failure(), std::nullopt);

  // With nothing running to wait for, the start happens within the call.
  const auto atOnce = startProcess(second);
  EXPECT_FALSE(atOnce->pending());
  EXPECT_EQ(atOnce->wait(), 0);
}

// A start put off whose check fails once its turn comes ends as a failure, and does not run.
TEST(Process, AStartPutOffReportsTheFailureOfItsCheck) {
  TempDrives temp;
  const auto earlier = startProcess(shell("sleep 0.3"));
  ProcessStart start = shell("echo ran > out.txt");
  start.folder = temp.root();
  start.after = {earlier};
  start.check = [] { cannotStart("b.bat", "The file does not exist."); };
  std::ofstream(temp.root() / "link");
  start.removeAtEnd = {temp.root() / "link"};
  const auto later = startProcess(start);
  EXPECT_EQ(later->wait(), 127);
  EXPECT_EQ(later->failure(), "Cannot start \"b.bat\". The file does not exist.");
  EXPECT_FALSE(std::filesystem::exists(temp.root() / "out.txt"));
  EXPECT_FALSE(std::filesystem::exists(temp.root() / "link"));
}

TEST(Process, AFileThatCannotBeOpenedIsNamed) {
  TempDrives temp;
  ProcessStart start = shell("true");
  start.name = "C:\\v\\b.bat";
  start.error = {StreamTarget::Kind::EmptyFile, temp.root() / "gone" / "b.log", "C:\\gone\\b.log"};
  try {
    startProcess(start);
    ADD_FAILURE() << "started";
  } catch (const UserError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot start \"C:\\v\\b.bat\". Its log file "
                                         "\"C:\\gone\\b.log\" cannot be created: No such file or "
                                         "directory");
  }
}

} // namespace
} // namespace qm::test
