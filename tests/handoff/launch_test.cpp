#include "runfixture.h"

#include "platform/error.h"
#include "platform/shelllauncher.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

namespace qm::test {
namespace {

// Records, with every start, which of the after-run files are on disk at that moment.
class SnapshotLauncher : public RecordingLauncher {
public:
  SnapshotLauncher(const TempDrives& drives, std::vector<std::string> files)
      : m_drives(drives), m_files(std::move(files)) {}

  void open(const LaunchRequest& request) override {
    for (const std::string& file : m_files) {
      if (!m_drives.exists(file)) {
        missingAtStart.push_back(file);
      }
    }
    RecordingLauncher::open(request);
  }

  std::vector<std::string> missingAtStart;

private:
  const TempDrives& m_drives;
  std::vector<std::string> m_files;
};

struct StartCase {
  std::string name;
  std::function<void(ConversionOptions&)> set;
  Inputs inputs;
  std::vector<std::string> failing;
  std::vector<LaunchRequest> expected;
  std::vector<std::string> failures;
};

const LaunchRequest kBatch{"C:\\v\\b_LR.bat", {}, "C:\\v\\"};
const LaunchRequest kFirst{"C:\\vd\\VirtualDub.exe", {"/r", "/x"}, "C:\\vd\\"};
const LaunchRequest kSecond{"D:\\vd2\\VirtualDub.exe", {"/r", "/x"}, "D:\\vd2\\"};
const Inputs kTwoPairs{{"C:\\v\\a_L.avi", "C:\\v\\b_L.avi"}, {"C:\\v\\a_R.avi", "C:\\v\\b_R.avi"}};

void everything(ConversionOptions& o) {
  o.RadioGroup_Output_Format = 1;
  o.RadioGroup_Colour_Match = 2;
  o.CheckBox_ffmpeg_make = true;
  o.CheckBox_Execute_ffmpeg = true;
  o.CheckBox_VD_MakeJobs = true;
  o.CheckBox_Execute_VD = true;
  o.CheckBox_2VD = true;
}

void PrintTo(const StartCase& c, std::ostream* os) {
  *os << c.name;
}

class AfterRunStarts : public ::testing::TestWithParam<StartCase> {};

TEST_P(AfterRunStarts, FollowTheWrittenFiles) {
  const StartCase& c = GetParam();
  TempDrives drives;
  ConversionOptions options = handoffOptions();
  c.set(options);
  SnapshotLauncher launcher(drives, {"C:\\v\\b_LR.bat", "C:\\vd\\VirtualDub.jobs",
                                     "D:\\vd2\\VirtualDub.jobs", "C:\\v\\Hist_b_L.avs"});
  launcher.failing = c.failing;
  std::vector<std::string> written;
  const RunOutcome outcome = runWith(drives, options, c.inputs, &launcher, written);

  EXPECT_EQ(launcher.launches, c.expected);
  EXPECT_EQ(outcome.launchFailures, c.failures);
  if (!c.expected.empty()) {
    EXPECT_TRUE(launcher.missingAtStart.empty()) << launcher.missingAtStart.front();
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, AfterRunStarts,
                         ::testing::Values(StartCase{"BatchFileThenBothVirtualDubs",
                                                     everything,
                                                     kTwoPairs,
                                                     {},
                                                     {kBatch, kFirst, kSecond},
                                                     {}},
                                           StartCase{"FailedStartIsReportedAndTheRestStillStart",
                                                     everything,
                                                     kTwoPairs,
                                                     {"C:\\vd\\VirtualDub.exe"},
                                                     {kBatch, kFirst, kSecond},
                                                     {"Cannot start \"C:\\vd\\VirtualDub.exe\"."}},
                                           StartCase{"SecondVirtualDubNotStartedForOnePair",
                                                     everything,
                                                     {{"C:\\v\\b_L.avi"}, {"C:\\v\\b_R.avi"}},
                                                     {},
                                                     {kBatch, kFirst},
                                                     {}},
                                           StartCase{"ExecuteWithoutMakingStartsNothing",
                                                     [](ConversionOptions& o) {
                                                       everything(o);
                                                       o.CheckBox_ffmpeg_make = false;
                                                       o.CheckBox_VD_MakeJobs = false;
                                                     },
                                                     kTwoPairs,
                                                     {},
                                                     {},
                                                     {}}),
                         [](const auto& info) { return info.param.name; });

// Separate input without right files has nothing to convert: the run stops before it writes or
// starts anything.
TEST(AfterRunStarts, NoPairStartsNothing) {
  TempDrives drives;
  ConversionOptions options = handoffOptions();
  everything(options);
  RecordingLauncher launcher;
  std::vector<std::string> written;
  EXPECT_THROW(runWith(drives, options, {{"C:\\v\\b_L.avi"}, {}}, &launcher, written), UserError);
  EXPECT_TRUE(launcher.launches.empty());
  EXPECT_TRUE(written.empty());
}

// Sets PATH for the life of the object; `firstFolder` goes in front of the old value, or,
// with `only`, replaces it.
class ScopedPath {
public:
  ScopedPath(const std::filesystem::path& firstFolder, bool only) {
    const char* path = std::getenv("PATH");
    m_old = path != nullptr ? path : "";
    ::setenv("PATH", (firstFolder.string() + (only ? "" : ":" + m_old)).c_str(), 1);
  }
  ~ScopedPath() { ::setenv("PATH", m_old.c_str(), 1); }
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;

private:
  std::string m_old;
};

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Child processes of this test that have not been reaped yet, zombies included.
int childProcesses() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) {
      continue;
    }
    // pid (comm) state ppid ...
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    std::string state;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid == ::getpid()) {
      ++count;
    }
  }
  return count;
}

template <typename Test> bool waitFor(Test test) {
  for (int i = 0; i < 400; ++i) {
    if (test()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

TEST(ShellLauncher, StartsWineWithTheArgumentListInTheWorkingFolder) {
  TempDrives drives;
  const auto bin = drives.root() / "bin";
  const auto record = drives.root() / "record";
  const auto release = drives.root() / "release";
  std::filesystem::create_directories(bin);
  // Records its folder and arguments, then holds on until released, so the test can see that
  // the start returns while the program runs.
  std::ofstream(bin / "wine") << "#!/bin/sh\n"
                              << "{ pwd -P; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '"
                              << record.string() << ".tmp'\n"
                              << "mv '" << record.string() << ".tmp' '" << record.string() << "'\n"
                              << "i=0; while [ ! -e '" << release.string()
                              << "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n";
  std::filesystem::permissions(bin / "wine", std::filesystem::perms::owner_all);
  ScopedPath path(bin, false);
  drives.put("C:\\v 1\\b_LR.bat", "@echo off\r\n");
  drives.put("C:\\vd\\VirtualDub.exe", "MZ");
  const std::string vFolder = std::filesystem::canonical(drives.host("C:\\v 1")).string();
  const std::string vdFolder = std::filesystem::canonical(drives.host("C:\\vd")).string();

  const std::vector<std::pair<LaunchRequest, std::string>> cases{
      {{"C:\\v 1\\b_LR.bat", {}, "C:\\v 1\\"}, vFolder + "\ncmd\n/c\nC:\\v 1\\b_LR.bat\n"},
      {{"C:\\vd\\VirtualDub.exe", {"/r", "/x"}, "C:\\vd\\"},
       vdFolder + "\nC:\\vd\\VirtualDub.exe\n/r\n/x\n"},
  };
  ShellLauncher launcher(drives.driveMap());
  for (const auto& [request, expected] : cases) {
    std::filesystem::remove(record);
    std::filesystem::remove(release);
    const auto before = std::chrono::steady_clock::now();
    launcher.open(request);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5)) << request.file;
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(record); })) << request.file;
    EXPECT_EQ(readFile(record), expected);
    std::ofstream(release).put('x');
    EXPECT_TRUE(waitFor([] { return childProcesses() == 0; })) << request.file;
  }
}

TEST(ShellLauncher, FailedStartNamesTheFile) {
  TempDrives drives;
  const auto emptyBin = drives.root() / "bin";
  std::filesystem::create_directories(emptyBin);
  drives.put("C:\\v\\b_LR.bat", "@echo off\r\n");
  const std::vector<std::pair<LaunchRequest, std::string>> cases{
      {{"C:\\vd\\VirtualDub.exe", {"/r", "/x"}, "C:\\vd\\"},
       "Cannot start \"C:\\vd\\VirtualDub.exe\". The file does not exist."},
      {{"X:\\vd\\VirtualDub.exe", {"/r", "/x"}, "X:\\vd\\"},
       "Cannot start \"X:\\vd\\VirtualDub.exe\". The file does not exist."},
      {{"C:\\v\\b_LR.bat", {}, "C:\\gone\\"},
       "Cannot start \"C:\\v\\b_LR.bat\". Its folder \"C:\\gone\\\" does not exist."},
      {{"C:\\v\\b_LR.bat", {}, "C:\\v\\"},
       "Cannot start \"C:\\v\\b_LR.bat\". wine: No such file or directory"},
  };
  ShellLauncher launcher(drives.driveMap());
  ScopedPath path(emptyBin, true);
  for (const auto& [request, message] : cases) {
    try {
      launcher.open(request);
      ADD_FAILURE() << request.file << " started";
    } catch (const UserError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
}

TEST(WindowsCommandLine, SplitsBackIntoTheSameArguments) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"/r", "/x"}, "/r /x"},
      {{"C:\\Program Files\\a.txt", ""}, "\"C:\\Program Files\\a.txt\" \"\""},
      {{"C:\\a b\\", "x\\y"}, "\"C:\\a b\\\\\" x\\y"},
      {{"say \"hi\\\""}, "\"say \\\"hi\\\\\\\"\""},
  };
  for (const auto& [arguments, line] : cases) {
    EXPECT_EQ(windowsCommandLine(arguments), line);
  }
}

} // namespace
} // namespace qm::test
