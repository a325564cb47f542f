#include "runfixture.h"

#include "platform/error.h"
#include "platform/shelllauncher.h"
#include "platform/windowsarguments.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>
#include <tuple>

#include <gtest/gtest.h>

#ifdef _WIN32
#include "platform/nativetext_windows.h"

#include <windows.h>

#include <shellapi.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace qm {

// How a test names a program's end when it is not the one expected.
void PrintTo(const ProgramEnd& end, std::ostream* os) {
  *os << end.file << (end.started ? " ended with " : " not started, ") << end.status << ": "
      << end.failure;
}

namespace test {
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
  // Positions in `expected` of the starts that wait for the earlier ones to end.
  std::vector<std::size_t> afterEarlier = {};
};

const LaunchRequest kBatch{"C:\\v\\b_LR.bat", {}, "C:\\v\\", "C:\\v\\b_LR.log"};
const LaunchRequest kFirst{
    "C:\\vd\\VirtualDub.exe", {"/r", "/x"}, "C:\\vd\\", "C:\\vd\\VirtualDub.log"};
const LaunchRequest kSecond{
    "D:\\vd2\\VirtualDub.exe", {"/r", "/x"}, "D:\\vd2\\", "D:\\vd2\\VirtualDub.log"};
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
  EXPECT_EQ(launcher.afterEarlier, c.afterEarlier);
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
                                           // The batch file's scripts read what VirtualDub's
                                           // deinterlace jobs write.
                                           StartCase{"WithDeinterlacingBatchFileAfterVirtualDub",
                                                     [](ConversionOptions& o) {
                                                       everything(o);
                                                       o.CheckBox_Output_DI = true;
                                                     },
                                                     kTwoPairs,
                                                     {},
                                                     {kFirst, kSecond, kBatch},
                                                     {},
                                                     {2}},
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

#ifdef _WIN32

TEST(ShellLauncher, StartsWineFromLinux) {
  GTEST_SKIP() << "These tests start Wine from Linux with a stand-in on PATH and a made-up Wine "
                  "prefix; on Windows the shell starts the file, checked by "
                  "ShellLauncher.OpensABatchFileThroughTheShell of the platform tests.";
}

using Clock = std::chrono::steady_clock;

// Far less than the 1.5 seconds that the slow program runs.
constexpr auto kAtOnce = std::chrono::milliseconds(750);

// A folder with a slow program, which runs 1.5 seconds and notes its end in record.txt as its
// last act (the stand-in encoder, called as VirtualDub), and a batch file, which copies what
// record.txt holds when it runs to seen.txt.
struct SlowThenBatch {
  TempDrives temp;
  std::string folder = utf8Of(temp.root()) + "\\starts";
  std::string slow = folder + "\\VirtualDub.exe";
  std::string batch = folder + "\\b_LR.bat";
  ScopedEnv record{"QM_STANDIN_RECORD", folder + "\\record.txt"};
  ScopedEnv seconds{"QM_STANDIN_SECONDS", "1.5"};

  SlowThenBatch() {
    std::filesystem::create_directories(hostPathOf(folder));
    std::filesystem::copy_file(QUILLMERE_STANDIN_ENCODER, hostPathOf(slow));
    std::ofstream(hostPathOf(batch), std::ios::binary)
        << "@echo off\r\ntype record.txt > seen.tmp\r\nren seen.tmp seen.txt\r\n";
  }
  LaunchRequest slowRequest() const { return {slow, {}, folder, ""}; }
  LaunchRequest batchRequest() const { return {batch, {}, folder, ""}; }
  bool batchRan() const { return std::filesystem::exists(hostPathOf(folder + "\\seen.txt")); }
  // What record.txt held when the batch file ran.
  std::string seen() const {
    std::ifstream in(hostPathOf(folder + "\\seen.txt"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Waits up to 30 seconds for the batch file to have run.
  bool waitForBatch() const {
    for (int i = 0; i < 300 && !batchRan(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The command interpreter still ends after its last line.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return batchRan();
  }
};

// With deinterlacing, the batch file reads what VirtualDub writes: it starts only once the
// program started before it has ended, and the call returns at once all the same. Whether the
// launcher keeps its programs for waiting or not.
TEST(ShellLauncher, StartsTheBatchFileOnceTheEarlierProgramHasEnded) {
  for (const StartedPrograms mode : {StartedPrograms::Detach, StartedPrograms::KeepForWaiting}) {
    SCOPED_TRACE(mode == StartedPrograms::Detach ? "Detach" : "KeepForWaiting");
    SlowThenBatch run;
    ShellLauncher launcher(DriveMap::forThisSystem(), mode);
    launcher.open(run.slowRequest());
    const auto before = Clock::now();
    launcher.openAfterEarlier(run.batchRequest());
    EXPECT_LT(Clock::now() - before, kAtOnce);
    EXPECT_EQ(launcher.pendingStarts(), std::vector<std::string>{run.batch});
    EXPECT_FALSE(run.batchRan());
    EXPECT_EQ(launcher.waitForPendingStarts(), std::vector<std::string>{});
    EXPECT_EQ(launcher.pendingStarts(), std::vector<std::string>{});
    if (mode == StartedPrograms::KeepForWaiting) {
      // The batch file is one of the programs waited for.
      EXPECT_EQ(launcher.waitForStarted(), std::vector<std::string>{});
      EXPECT_TRUE(run.batchRan());
    } else {
      EXPECT_TRUE(run.waitForBatch());
    }
    const std::string seen = run.seen();
    EXPECT_NE(seen.find("start VirtualDub "), std::string::npos) << seen;
    EXPECT_NE(seen.find("end VirtualDub "), std::string::npos) << seen;
  }
}

// A file that cannot be started is named at once; with nothing running that was started before
// it, the start happens within the call.
TEST(ShellLauncher, AStartAfterEarlierFailsAtOnceOrStartsAtOnceWithNothingToWaitFor) {
  SlowThenBatch run;
  ShellLauncher launcher(DriveMap::forThisSystem(), StartedPrograms::KeepForWaiting);
  launcher.openAfterEarlier(run.batchRequest());
  EXPECT_EQ(launcher.pendingStarts(), std::vector<std::string>{});
  EXPECT_EQ(launcher.waitForStarted(), std::vector<std::string>{});
  EXPECT_TRUE(run.batchRan());
  EXPECT_EQ(run.seen(), "");

  launcher.open(run.slowRequest());
  const std::vector<std::pair<LaunchRequest, std::string>> cases{
      {{run.folder + "\\none.bat", {}, run.folder, ""},
       "Cannot start \"" + run.folder + "\\none.bat\". The file does not exist."},
      {{run.batch, {}, run.folder + "\\gone", ""},
       "Cannot start \"" + run.batch + "\". Its folder \"" + run.folder +
           "\\gone\" does not exist."},
  };
  for (const auto& [request, message] : cases) {
    const auto before = Clock::now();
    try {
      launcher.openAfterEarlier(request);
      ADD_FAILURE() << request.file << " was accepted";
    } catch (const UserError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
    EXPECT_LT(Clock::now() - before, kAtOnce);
  }
  EXPECT_EQ(launcher.pendingStarts(), std::vector<std::string>{});
  EXPECT_EQ(launcher.waitForStarted(), std::vector<std::string>{});

  // The earlier program has ended: nothing to wait for.
  std::filesystem::remove(hostPathOf(run.folder + "\\seen.txt"));
  launcher.openAfterEarlier(run.batchRequest());
  EXPECT_EQ(launcher.pendingStarts(), std::vector<std::string>{});
  EXPECT_EQ(launcher.waitForStarted(), std::vector<std::string>{});
  EXPECT_NE(run.seen().find("end VirtualDub "), std::string::npos) << run.seen();
}

// A start put off that fails once its turn comes is reported as a failed start.
TEST(ShellLauncher, AStartPutOffThatFailsIsReported) {
  SlowThenBatch run;
  ShellLauncher launcher(DriveMap::forThisSystem(), StartedPrograms::KeepForWaiting);
  launcher.open(run.slowRequest());
  launcher.openAfterEarlier(run.batchRequest());
  std::filesystem::remove(hostPathOf(run.batch));
  const std::vector<std::string> failures = launcher.waitForPendingStarts();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].rfind("Cannot start \"" + run.batch + "\". ", 0), 0u) << failures[0];
  EXPECT_EQ(launcher.waitForStarted(), std::vector<std::string>{});
  EXPECT_FALSE(run.batchRan());
}

// What another run says when it would lock `files`; empty: it took them (and let go).
std::string lockedBy(const std::vector<FileLocks::File>& files) {
  try {
    const FileLocks again(files);
  } catch (const UserError& error) {
    return error.what();
  }
  return "";
}

// The lock files of this process in the lock folder.
std::vector<std::filesystem::path> ownLockFiles() {
  std::vector<std::filesystem::path> found;
  const std::string prefix = "run-" + std::to_string(::GetCurrentProcessId()) + "-";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::temp_directory_path() / "quillmere-locks", ec)) {
    if (entry.path().filename().string().starts_with(prefix)) {
      found.push_back(entry.path());
    }
  }
  return found;
}

// Started without waiting, a program holds the locks of its run for as long as it runs, also
// once the run and its launcher have let go of them (as when this program has ended): another
// run stops, naming the file and the run's process, until the program has ended, and then its
// lock file goes.
TEST(ShellLauncher, AProgramStartedForARunHoldsItsLocksAfterTheRun) {
  SlowThenBatch run;
  ScopedEnv longer("QM_STANDIN_SECONDS", "6");
  const std::string output = run.folder + "\\a_LR.avi";
  const std::vector<FileLocks::File> files{
      {output, "started-program " + output, FileLocks::Use::Encode}};
  {
    auto locks = std::make_shared<FileLocks>(files);
    ShellLauncher launcher(DriveMap::forThisSystem(), StartedPrograms::Detach);
    launcher.holdWhileRunning(locks);
    launcher.open(run.slowRequest());
  }
  EXPECT_EQ(lockedBy(files), "Cannot encode to \"" + output +
                                 "\": another run of Quillmere (process " +
                                 std::to_string(::GetCurrentProcessId()) +
                                 ") encodes to it now. Nothing was written. Wait until that run "
                                 "has ended, or cancel it.");
  const auto ended = [&] {
    std::ifstream in(hostPathOf(run.folder + "\\record.txt"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("end VirtualDub") != std::string::npos;
  };
  for (int i = 0; i < 300 && !ended(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(lockedBy(files), "");
  EXPECT_EQ(ownLockFiles(), std::vector<std::filesystem::path>{});
}

// A lock file that its run no longer holds (its process was killed) holds its files while a
// program it lists runs, known by its process id and creation time; a later process with the
// same id does not hold it. Unheld, it is removed.
TEST(FileLocks, ALockFileOfAnEndedRunHoldsWhileAProgramItListsRuns) {
  const std::string key = "listed-program C:\\v\\a_LR.avi";
  const std::vector<FileLocks::File> files{{"C:\\v\\a_LR.avi", key, FileLocks::Use::Encode}};
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user));
  const std::uint64_t ours =
      (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quillmere-locks";
  std::filesystem::create_directories(folder);
  char hash[24];
  std::snprintf(hash, sizeof hash, "%016llx",
                static_cast<unsigned long long>(FileLocks::keyHash(key)));
  for (const auto& [name, createdAt, held] :
       {std::tuple{"running", ours, true},
        std::tuple{"a later process of its id", ours - 1, false}}) {
    SCOPED_TRACE(name);
    const std::filesystem::path file = folder / "run-4000000-0.lock";
    std::ofstream(file, std::ios::binary)
        << "quillmere-locks S\n4000000\n"
        << hash << "\nprogram " << ::GetCurrentProcessId() << " " << createdAt << "\n";
    EXPECT_EQ(lockedBy(files), held ? "Cannot encode to \"C:\\v\\a_LR.avi\": another run of "
                                      "Quillmere (process 4000000) encodes to it now. Nothing "
                                      "was written. Wait until that run has ended, or cancel it."
                                    : "");
    EXPECT_EQ(std::filesystem::exists(file), held);
    std::filesystem::remove(file);
  }
}

#else

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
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

// The temporary drives seen as Wine sees them: a prefix whose dosdevices links C: and D: to the
// drives' folders, and Z: the root folder.
struct WineDrives {
  TempDrives drives;
  std::filesystem::path prefix = drives.root() / "prefix";
  DriveMap map;

  WineDrives() {
    std::filesystem::create_directories(prefix / "dosdevices");
    std::filesystem::create_directory_symlink(drives.root() / "c", prefix / "dosdevices" / "c:");
    std::filesystem::create_directory_symlink(drives.root() / "d", prefix / "dosdevices" / "d:");
    map = DriveMap::forWine(prefix);
  }
};

// A stand-in for wine on PATH: it records its folder, its arguments and WINEDEBUG, prints a
// line on each output, then holds on until released and ends with the status in `status`.
void putFakeWine(const std::filesystem::path& bin, const std::filesystem::path& record,
                 const std::filesystem::path& release, int status) {
  std::filesystem::create_directories(bin);
  std::ofstream(bin / "wine") << "#!/bin/sh\n"
                              << "{ pwd -P; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; "
                              << "printf 'WINEDEBUG=%s\\n' \"$WINEDEBUG\"; } > '" << record.string()
                              << ".tmp'\n"
                              << "mv '" << record.string() << ".tmp' '" << record.string() << "'\n"
                              << "echo printed; echo complained >&2\n"
                              << "read line && echo \"read $line\"\n"
                              << "i=0; while [ ! -e '" << release.string()
                              << "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                              << "exit " << status << "\n";
  std::filesystem::permissions(bin / "wine", std::filesystem::perms::owner_all);
}

// The Wine drives with the stand-in for wine first on PATH, ending with `status` once released.
struct FakeWine {
  WineDrives wine;
  TempDrives& drives = wine.drives;
  std::filesystem::path record = drives.root() / "record";
  std::filesystem::path release = drives.root() / "release";
  ScopedEnv path;

  explicit FakeWine(int status)
      : path("PATH", (drives.root() / "bin").string() + ":" + std::getenv("PATH")) {
    putFakeWine(drives.root() / "bin", record, release, status);
  }
};

TEST(ShellLauncher, StartsWineInTheWorkingFolderWithItsOutputInTheLog) {
  FakeWine fake(0);
  const WineDrives& wine = fake.wine;
  TempDrives& drives = fake.drives;
  const auto& record = fake.record;
  const auto& release = fake.release;
  ScopedEnv wineDebug("WINEDEBUG", std::nullopt);
  // A batch file whose folder and name hold what the command interpreter would read as syntax.
  const std::string batch = "C:\\v (1) & %PATH%\\a&b ^;,=%PATH%!x!'_LR.bat";
  drives.put(batch, "@echo off\r\n");
  drives.put("C:\\vd\\VirtualDub.exe", "MZ");
  const std::string vFolder =
      std::filesystem::canonical(drives.host("C:\\v (1) & %PATH%")).string();
  const std::string vdFolder = std::filesystem::canonical(drives.host("C:\\vd")).string();

  struct Case {
    LaunchRequest request;
    std::vector<std::string> record; // "*" stands for the link to the batch file
  };
  const std::vector<Case> cases{
      {{batch, {}, "C:\\v (1) & %PATH%\\", "C:\\v (1) & %PATH%\\a.log"},
       {vFolder, "cmd", "/c", "*", "WINEDEBUG=-all"}},
      {{"C:\\vd\\VirtualDub.exe", {"/r", "/x"}, "C:\\vd\\", "C:\\vd\\VirtualDub.log"},
       {vdFolder, "C:\\vd\\VirtualDub.exe", "/r", "/x", "WINEDEBUG=-all"}},
  };
  ShellLauncher launcher(wine.map);
  for (const Case& c : cases) {
    std::filesystem::remove(record);
    std::filesystem::remove(release);
    // A pipe that this program writes to, open in every process it starts unless that process
    // closes it: its reader must see the end when this program closes its end.
    int pipeFds[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipeFds), 0);
    const auto before = std::chrono::steady_clock::now();
    launcher.open(c.request);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5)) << c.request.file;
    ::close(pipeFds[1]);
    pollfd reader{pipeFds[0], POLLIN, 0};
    char byte = 0;
    EXPECT_TRUE(::poll(&reader, 1, 5000) == 1 && ::read(pipeFds[0], &byte, 1) == 0)
        << "a started program holds this program's pipe: " << c.request.file;
    ::close(pipeFds[0]);
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(record); })) << c.request.file;
    const std::vector<std::string> recorded = linesOf(readFile(record));
    ASSERT_EQ(recorded.size(), c.record.size()) << readFile(record);
    std::optional<std::filesystem::path> link;
    for (std::size_t i = 0; i < recorded.size(); ++i) {
      if (c.record[i] != "*") {
        EXPECT_EQ(recorded[i], c.record[i]);
        continue;
      }
      // A plain Windows path, which leads to the batch file while it runs.
      EXPECT_EQ(recorded[i].find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                              "0123456789:\\_-."),
                std::string::npos)
          << recorded[i];
      link = wine.map.toHost(recorded[i]);
      ASSERT_TRUE(link) << recorded[i];
      EXPECT_TRUE(std::filesystem::equivalent(*link, drives.host(batch))) << recorded[i];
    }
    std::ofstream(release).put('x');
    EXPECT_TRUE(waitFor([] { return childProcesses() == 0; })) << c.request.file;
    EXPECT_EQ(drives.read(c.request.logFile), "printed\ncomplained\n\r\nquillmere: \"" +
                                                  c.request.file +
                                                  "\" ended with exit status 0.\r\n");
    if (link) {
      EXPECT_FALSE(std::filesystem::exists(link->parent_path())) << link->string();
    }
  }
}

TEST(ShellLauncher, WaitsForWhatItStartedAndReportsFailures) {
  FakeWine fake(3);
  const WineDrives& wine = fake.wine;
  TempDrives& drives = fake.drives;
  const auto& record = fake.record;
  std::ofstream(fake.release).put('x');
  // The user's own WINEDEBUG stays.
  ScopedEnv wineDebug("WINEDEBUG", "err+all");
  drives.put("C:\\v\\b_LR.bat", "@echo off\r\n");

  ShellLauncher launcher(wine.map, StartedPrograms::KeepForWaiting);
  launcher.open({"C:\\v\\b_LR.bat", {}, "C:\\v\\", "C:\\v\\b_LR.log"});
  // The failure comes with the end of the log, without the launcher's own note of the end.
  EXPECT_EQ(launcher.waitForStarted(),
            std::vector<std::string>{"\"C:\\v\\b_LR.bat\" ended with exit status 3. The end of "
                                     "its log \"C:\\v\\b_LR.log\":\n  printed\n  complained"});
  EXPECT_EQ(linesOf(readFile(record)).back(), "WINEDEBUG=err+all");
  EXPECT_EQ(childProcesses(), 0);
  EXPECT_TRUE(launcher.waitForStarted().empty());
}

// The ends of what it started, collected until every program has ended, in the order of their
// files.
std::vector<ProgramEnd> endsOf(Launcher& launcher) {
  std::vector<ProgramEnd> ends;
  waitFor([&] {
    for (ProgramEnd& end : launcher.takeEnded()) {
      ends.push_back(std::move(end));
    }
    return !launcher.hasRunning();
  });
  std::sort(ends.begin(), ends.end(),
            [](const ProgramEnd& a, const ProgramEnd& b) { return a.file < b.file; });
  return ends;
}

// Without waiting for them, the launcher tells how each program it started has ended: a failure
// with the end of its log, and a start put off that failed with its message.
TEST(ShellLauncher, TellsHowWhatItStartedEnded) {
  for (const int status : {0, 3}) {
    FakeWine fake(status);
    TempDrives& drives = fake.drives;
    drives.put("C:\\vd\\VirtualDub.exe", "MZ");
    drives.put("C:\\v\\b_LR.bat", "@echo off\r\n");

    ShellLauncher launcher(fake.wine.map);
    launcher.open({"C:\\vd\\VirtualDub.exe", {"/r", "/x"}, "C:\\vd\\", "C:\\vd\\VirtualDub.log"});
    launcher.openAfterEarlier({"C:\\v\\b_LR.bat", {}, "C:\\v\\", "C:\\v\\b_LR.log"});
    EXPECT_TRUE(launcher.hasRunning());
    EXPECT_EQ(launcher.takeEnded(), std::vector<ProgramEnd>{});
    std::filesystem::remove(drives.host("C:\\v\\b_LR.bat"));
    std::ofstream(fake.release).put('x');
    const auto end = [&](const std::string& file, const std::string& log) {
      return ProgramEnd{file, true, status,
                        status == 0
                            ? std::string()
                            : "\"" + file + "\" ended with exit status 3. The end of its log \"" +
                                  log + "\":\n  printed\n  complained"};
    };
    EXPECT_EQ(endsOf(launcher), (std::vector<ProgramEnd>{
                                    {"C:\\v\\b_LR.bat", false, 127,
                                     "Cannot start \"C:\\v\\b_LR.bat\". The file does not exist."},
                                    end("C:\\vd\\VirtualDub.exe", "C:\\vd\\VirtualDub.log")}));
    EXPECT_EQ(launcher.takeEnded(), std::vector<ProgramEnd>{});
    EXPECT_TRUE(waitFor([] { return childProcesses() == 0; }));
  }
}

TEST(ShellLauncher, FailedStartSaysWhatIsMissing) {
  WineDrives wine;
  TempDrives& drives = wine.drives;
  const auto emptyBin = drives.root() / "bin";
  std::filesystem::create_directories(emptyBin);
  const auto xFolder = drives.root() / "x";
  drives.put("C:\\v\\b_LR.bat", "@echo off\r\n");
  drives.makeFolder("C:\\v ");
  std::filesystem::create_directories(xFolder / "in");
  std::ofstream(xFolder / "in" / "c_LR.bat") << "@echo off\r\n";
  DriveMap map = wine.map;
  map.map('X', xFolder);
  const std::vector<std::pair<LaunchRequest, std::string>> cases{
      {{"C:\\vd\\VirtualDub.exe", {"/r", "/x"}, "C:\\vd\\", "C:\\vd\\VirtualDub.log"},
       "Cannot start \"C:\\vd\\VirtualDub.exe\". The file does not exist."},
      {{"Y:\\vd\\VirtualDub.exe", {"/r", "/x"}, "Y:\\vd\\", ""},
       "Cannot start \"Y:\\vd\\VirtualDub.exe\". The file does not exist."},
      {{"C:\\v\\b_LR.bat", {}, "C:\\gone\\", ""},
       "Cannot start \"C:\\v\\b_LR.bat\". Its folder \"C:\\gone\\\" does not exist."},
      {{"C:\\v\\b_LR.bat", {}, "C:\\v \\", ""},
       "Cannot start \"C:\\v\\b_LR.bat\". Its folder \"v \" ends in a blank or a dot, which "
       "Windows programs cannot enter. Rename the folder."},
      {{"X:\\in\\c_LR.bat", {}, "X:\\in\\", "X:\\in\\c_LR.log"},
       "Cannot start \"X:\\in\\c_LR.bat\". Wine does not know drive X: (mapped to \"" +
           xFolder.string() +
           "\" for this run only). Add it to the Wine prefix as the link \"x:\" in its "
           "dosdevices folder, pointing to that folder, or start the file by hand."},
      {{"C:\\v\\b_LR.bat", {}, "C:\\v\\", "C:\\v\\b_LR.log"},
       "Cannot start \"C:\\v\\b_LR.bat\". Wine is not installed: no program \"wine\" was found "
       "on the PATH. Install Wine (see \"Encoding on Linux\" in the README) or start the file "
       "by hand."},
      {{"C:\\v\\b_LR.bat", {}, "C:\\v\\", "C:\\gone\\b_LR.log"},
       "Cannot start \"C:\\v\\b_LR.bat\". Its log file \"C:\\gone\\b_LR.log\" cannot be created: "
       "No such file or directory"},
  };
  const auto wineBin = drives.root() / "winebin";
  putFakeWine(wineBin, drives.root() / "record", drives.root() / "release", 0);
  ShellLauncher launcher(map);
  for (const auto& [request, message] : cases) {
    // Only the last case finds a wine, so that its log file is what fails.
    const bool withWine = request.logFile == "C:\\gone\\b_LR.log";
    ScopedEnv path("PATH", (withWine ? wineBin : emptyBin).string());
    try {
      launcher.open(request);
      ADD_FAILURE() << request.file << " started";
    } catch (const UserError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
  EXPECT_FALSE(drives.exists("C:\\v\\b_LR.log")) << "a failed start wrote its log";
}

// A start put off finds its file checked again when its turn comes: a batch file gone while
// VirtualDub ran is named, and Wine is not started for it.
TEST(ShellLauncher, AStartPutOffWhoseFileWentIsReported) {
  FakeWine fake(0);
  const WineDrives& wine = fake.wine;
  TempDrives& drives = fake.drives;
  const auto& record = fake.record;
  const auto& release = fake.release;
  drives.put("C:\\vd\\VirtualDub.exe", "MZ");
  drives.put("C:\\v\\b_LR.bat", "@echo off\r\n");

  ShellLauncher launcher(wine.map, StartedPrograms::KeepForWaiting);
  launcher.open({"C:\\vd\\VirtualDub.exe", {"/r", "/x"}, "C:\\vd\\", "C:\\vd\\VirtualDub.log"});
  launcher.openAfterEarlier({"C:\\v\\b_LR.bat", {}, "C:\\v\\", "C:\\v\\b_LR.log"});
  ASSERT_EQ(launcher.pendingStarts(), std::vector<std::string>{"C:\\v\\b_LR.bat"});
  std::filesystem::remove(drives.host("C:\\v\\b_LR.bat"));
  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(record); }));
  std::filesystem::remove(record);
  std::ofstream(release).put('x');
  EXPECT_EQ(launcher.waitForPendingStarts(),
            std::vector<std::string>{"Cannot start \"C:\\v\\b_LR.bat\". The file does not exist."});
  EXPECT_EQ(launcher.waitForStarted(), std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(record)) << "Wine was started for the batch file";
  EXPECT_FALSE(drives.exists("C:\\v\\b_LR.log")) << "a failed start wrote its log";
  EXPECT_EQ(childProcesses(), 0);
}

// Started the usual way without waiting, as the window starts them, the batch file holds the
// locks of its run for as long as it runs, after the run and its launcher have gone: a run of
// the queue over the same files stops until it has ended, and then goes on, and nothing is left
// in the lock folder.
TEST(ShellLauncher, AProgramStartedForARunHoldsItsLocksWhileItRuns) {
  FakeWine fake(0);
  TempDrives& drives = fake.drives;
  const std::filesystem::path runtime = drives.root() / "runtime";
  std::filesystem::create_directories(runtime);
  ScopedEnv locks("XDG_RUNTIME_DIR", runtime.string());
  ConversionOptions o = handoffOptions();
  o.RadioGroup_Output_Format = 1;
  o.CheckBox_ffmpeg_make = true;
  o.CheckBox_Execute_ffmpeg = true;
  const Inputs pair{{"C:\\v\\a_L.avi"}, {"C:\\v\\a_R.avi"}};
  std::vector<std::string> written;
  {
    ShellLauncher launcher(fake.wine.map);
    const RunOutcome started = runWith(drives, o, pair, &launcher, written);
    ASSERT_EQ(started.started.size(), 1u);
  }
  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(fake.record); }));
  const auto queued = [&]() -> std::string {
    try {
      std::vector<std::string> writes;
      runWith(drives, o, pair, nullptr, writes, true);
    } catch (const UserError& error) {
      return error.what();
    }
    return "";
  };
  EXPECT_EQ(queued(), "Cannot encode to \"C:\\v\\a_LR.mp4\": another run of Quillmere (process " +
                          std::to_string(::getpid()) +
                          ") encodes to it now. Nothing was written. Wait until that run has "
                          "ended, or cancel it.");
  std::ofstream(fake.release).put('x');
  ASSERT_TRUE(waitFor([] { return childProcesses() == 0; }));
  EXPECT_EQ(queued(), "");
  EXPECT_TRUE(std::filesystem::is_empty(runtime / "quillmere-locks"));
}

#endif

TEST(WindowsCommandLine, SplitsBackIntoTheSameArguments) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"/r", "/x"}, "/r /x"},
      {{"C:\\Program Files\\a.txt", ""}, "\"C:\\Program Files\\a.txt\" \"\""},
      {{"C:\\a b\\", "x\\y"}, "\"C:\\a b\\\\\" x\\y"},
      {{"say \"hi\\\""}, "\"say \\\"hi\\\\\\\"\""},
  };
  for (const auto& [arguments, line] : cases) {
    EXPECT_EQ(windowsCommandLine(arguments), line);
#ifdef _WIN32
    // Windows itself splits the line back into the same arguments.
    int count = 0;
    wchar_t** split = CommandLineToArgvW(wideOf("program.exe " + line).c_str(), &count);
    ASSERT_NE(split, nullptr);
    std::vector<std::string> back;
    for (int i = 1; i < count; ++i) {
      back.push_back(utf8OfWide(split[i]));
    }
    LocalFree(split);
    EXPECT_EQ(back, arguments) << line;
#endif
  }
}

} // namespace
} // namespace test
} // namespace qm
