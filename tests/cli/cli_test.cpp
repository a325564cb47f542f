/*
 * Exercises the quillmere command line end to end. Each test builds files on temporary mapped
 * drives through test::TempDrives, runs the CLI through test::runQuillmereCli or runCli, and
 * compares the exit status, standard output (the list of written files) and standard error
 * exactly. The Cli fixture prepends `convert --no-launch --drive C:=<temp>/c`, so most runs write
 * files but start nothing. The tests pin down the statuses: 0 for success, 1 for run errors
 * refused before any file, 2 for usage errors, 3 for missing MVC files, 4 for failed starts, and 5
 * or 6 for failures after a start. Environment variables are set through test::ScopedEnv, and
 * platform-specific tests are fenced by _WIN32.
 */
#include "cli/clicommand.h"
#include "cli/convertarguments.h"
#include "cli/queuerun.h"
#include "clirun.h"
#include "support/testsupport.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "platform/nativetext.h"

#ifndef _WIN32
#include <csignal>

#include <unistd.h>
#endif

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::CliResult;
using test::crlf;

// Fixture that owns one TempDrives per test. Its helpers return host paths as UTF-8 strings, so
// they can be passed as arguments and spliced into expected messages.
class Cli : public ::testing::Test {
protected:
  // Runs the CLI with exactly these arguments. Unlike convert, it adds nothing, so usage and
  // version tests see their arguments unchanged.
  CliResult run(std::vector<std::string> args) { return test::runQuillmereCli(std::move(args)); }

  // `convert` with drive C: mapped to the temporary folder and nothing started.
  CliResult convert(std::vector<std::string> args, const std::string& input = "") {
    // The fixed options go in front, so the test's own arguments follow them. For example,
    // convert({"--left", "C:\\a.avi"}) runs `convert --no-launch --drive C:=<root>/c --left
    // C:\a.avi`.
    args.insert(args.begin(), {"convert", "--no-launch", "--drive", "C:=" + hostC()});
    return test::runQuillmereCli(std::move(args), input);
  }

  std::string hostC() const { return (temp.root() / "c").string(); }
  // The host path of the Windows path `win`, as messages show it after the Windows form.
  std::string host(const std::string& win) const { return utf8Of(temp.host(win)); }

  // Writes the settings file with CRLF line ends at one fixed path and returns its host path. Each
  // call overwrites the previous layout, so a test must use a layout before writing the next.
  std::string layout(const std::string& text) {
    temp.put("C:\\layouts\\test.lay", crlf(text));
    return (temp.root() / "c" / "layouts" / "test.lay").string();
  }

  // Drive C: lives under root()/c. Tests that need another drive, such as D:, put files there and
  // map it with their own --drive.
  test::TempDrives temp;
};

// Status 2 covers a missing command, an unknown option and a --drive value without the `C:=path`
// shape used elsewhere. --help exits 0 and lists the options on standard output.
TEST_F(Cli, UsageErrorsAndHelp) {
  EXPECT_EQ(run({}).status, 2);
  EXPECT_EQ(run({"convert", "--bogus"}).status, 2);
  EXPECT_EQ(run({"convert", "--drive", "nonsense", "--left", "C:\\a.avi"}).status, 2);
  const auto help = run({"convert", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--ffmpeg-params"), std::string::npos);
}

// The left input is named by its host path and the right by its Windows path. Both written scripts
// are listed as Windows paths in input order, and each script names its source without a folder.
TEST_F(Cli, HostAndWindowsPathsReachTheRunAndWrittenFilesAreListed) {
  temp.put("C:\\v\\a_L.avi");
  temp.put("C:\\v\\r\\a_R.avi");
  const auto result = convert({"--left", hostC() + "/v/a_L.avi", "--right", "C:\\v\\r\\a_R.avi"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "C:\\v\\a_L.avs\nC:\\v\\r\\a_R.avs\n");
  EXPECT_EQ(temp.read("C:\\v\\r\\a_R.avs"), crlf("AVISource(\"a_R.avi\")\n"));
}

// Each case must end with status 1 and leave the three inputs as the only files. That proves the
// counts are checked before any script is written; two left files against one right file gives the
// "2 left files and 1 right file" text.
TEST_F(Cli, NothingToConvertOrUnequalCountsEndWithStatusOneBeforeAnyFile) {
  temp.put("C:\\v\\a_L.avi");
  temp.put("C:\\v\\b_L.avi");
  temp.put("C:\\v\\a_R.avi");
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{}, "Nothing to convert: no input file was chosen.\n"},
      {{"--left", "C:\\v\\a_L.avi"},
       "Nothing to convert: \"Separate L and R files\" input needs the right files too, and none "
       "was chosen.\n"},
      {{"--left", "C:\\v\\a_L.avi", "C:\\v\\b_L.avi", "--right", "C:\\v\\a_R.avi"},
       "\"Separate L and R files\" input pairs the left and right files in their order and needs "
       "as many of each, but 2 left files and 1 right file were chosen. Nothing was converted.\n"},
  };
  // Every case shares the same drives, so the file check after each case also shows that no
  // earlier case wrote anything.
  for (const auto& c : cases) {
    const auto result = convert(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(temp.allFiles(),
              (std::vector<std::string>{"C:\\v\\a_L.avi", "C:\\v\\a_R.avi", "C:\\v\\b_L.avi"}));
  }
}

// --encode runs the queue, so it cannot go with starting nothing or with waiting for what the
// batch file started; --jobs counts the queue's encodes and --replace lets them replace outputs.
// All refused before any file.
TEST_F(Cli, EncodeQueueUsage) {
  // Both inputs exist, so each refusal below comes from the option combination alone and not from
  // a missing file.
  temp.put("C:\\v\\a_L.avi");
  temp.put("C:\\v\\a_R.avi");
  // --jobs accepts 1 to 1024. The values 0 and 1025 sit just outside that range, and "two" is not
  // a number at all.
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"--encode", "--no-launch"}, "--no-launch excludes --encode\n"},
      {{"--encode", "--wait"}, "--wait excludes --encode\n"},
      {{"--jobs", "2"}, "--jobs requires --encode\n"},
      {{"--replace"}, "--replace requires --encode\n"},
      {{"--encode", "--jobs", "0"}, "--jobs: '0' is not a whole number from 1 to 1024\n"},
      {{"--encode", "--jobs", "two"}, "--jobs: 'two' is not a whole number from 1 to 1024\n"},
      {{"--encode", "--jobs", "1025"}, "--jobs: '1025' is not a whole number from 1 to 1024\n"},
  };
  // These arguments are built by hand instead of through convert(), because convert() adds
  // --no-launch, which would itself clash with --encode in every row.
  for (const auto& c : cases) {
    std::vector<std::string> args{"convert", "--drive", "C:=" + hostC()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--left", "C:\\v\\a_L.avi", "--right", "C:\\v\\a_R.avi"});
    const auto result = run(args);
    EXPECT_EQ(result.status, 2);
    // Only the first line of standard error is compared. If no newline came, find returns npos and
    // npos + 1 wraps to 0, so the compared text would be empty and the case would fail.
    EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1), c.err);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(temp.allFiles(), (std::vector<std::string>{"C:\\v\\a_L.avi", "C:\\v\\a_R.avi"}));
  }
}

// What the run would hand to an encoder that cannot run, or write where it cannot write, is
// refused before the first file, naming the setting or the file; an ffmpeg.exe on the command
// interpreter's search path serves a batch file with no location chosen.
TEST_F(Cli, EncodesThatCannotHappenAreRefusedBeforeTheFirstFile) {
#ifdef _WIN32
  // GTEST_SKIP returns from the test body, so none of the rows below run on Windows.
  GTEST_SKIP() << "The rows run against a made-up Wine prefix, and the command interpreter's "
                  "search path is Wine's; on Windows it is this program's PATH.";
#endif
  // With "_LR.avs" a script name of 253 bytes, whose log name has 257.
  const std::string k246 = std::string(246, 'n');
  // The rows that name ffmpeg share this section text. queueLayout adds side-by-side output
  // (Format=1) with batch file making on, which --encode needs to have something to queue.
  const std::string ffmpegLocation = "[File]\nffmpeg location=C:\\ff\\ffmpeg.exe\n";
  const std::string queueLayout = ffmpegLocation + "[Output]\nFormat=1\nMakeffmpeg=1\n";
  // Messages name the ffmpeg setting this way: the dialog label, then the CLI option in brackets.
  const std::string ffmpegSetting = "\"Select ffmpeg.exe\" (quillmere-cli: --ffmpeg)";
  // The folders that the command interpreter of the made-up prefix searches. Each <host ...>
  // marker is replaced by the loop with the host form for that row's own drives.
  const std::string searched =
      "\"C:\\windows\\system32\" (<host C:\\windows\\system32>), "
      "\"C:\\windows\" (<host C:\\windows>), \"C:\\windows\\system32\\wbem\" "
      "(<host C:\\windows\\system32\\wbem>)";
  // One row of this test. stem names the inputs <stem>_L.avi and <stem>_R.avi. status and out
  // default to a refusal that writes nothing, though most rows still spell the status out.
  struct Case {
    std::string name;
    std::string layout;
    std::vector<std::string> files;   // put before the run
    std::vector<std::string> folders; // made before the run
    std::vector<std::string> args;
    std::string stem = "c1";
    int status = 1;
    std::string err;
    std::string out = ""; // the files written
    // Files put before the run with these bytes; every other program put is a Windows one.
    std::map<std::string, std::string> contents = {};
  };
  // Eight bytes that begin with the ELF signature, which the run reports as a Linux program. The
  // explicit length keeps the embedded zero byte, where a C-string constructor would stop.
  const std::string elf("\x7f"
                        "ELF\x02\x01\x01\0",
                        8);
  // Names ffmpeg at a Linux-style path under C:. The rows that use this layout fill that file with
  // the ELF bytes.
  const std::string linuxFfmpegLayout =
      "[File]\nffmpeg location=C:\\usr\\bin\\ffmpeg\n[Output]\nFormat=1\nMakeffmpeg=1\n";
  // The shared tail of every "not a Windows program" refusal. Each row puts its own reason (a
  // folder, ELF, a #! script) in front of it.
  const std::string notWindowsFix =
      ", not a Windows program. Choose a Windows ffmpeg.exe built with AviSynth support "
      "(scripts/get-encoders.sh sets one up under Wine). Nothing was written.\n";
  // The rows test, in order: the queue's ffmpeg location being unset, missing, a folder, an ELF
  // file or a #! script; an ELF ffmpeg.exe found on the search path; locations checked while
  // options are parsed; a missing VirtualDub beside a .vcf; log names that cannot be created; and
  // --encode or --wait with nothing to do. Only WaitWithFfmpegOnTheSearchPath writes files; it
  // ends with status 4.
  const std::vector<Case> cases{
      {"QueueWithoutFfmpegLocation",
       "[Output]\nFormat=1\nMakeffmpeg=1\n",
       {},
       {},
       {"--encode"},
       "c1",
       1,
       "Cannot start ffmpeg: no location is chosen with " + ffmpegSetting +
           ", and the encode queue starts a program only by its location. Choose ffmpeg.exe. "
           "Nothing was written.\n"},
      {"QueueWithFfmpegMissing",
       queueLayout,
       {},
       {},
       {"--encode"},
       "c1",
       1,
       "Cannot start ffmpeg: \"C:\\ff\\ffmpeg.exe\" (<host C:\\ff\\ffmpeg.exe>), the location "
       "chosen with " +
           ffmpegSetting + ", does not exist. Choose ffmpeg.exe again. Nothing was written.\n"},
      {"QueueWithAFolderForFfmpeg",
       queueLayout,
       {},
       {"C:\\ff\\ffmpeg.exe"},
       {"--encode"},
       "c1",
       1,
       "Cannot start ffmpeg: \"C:\\ff\\ffmpeg.exe\" (<host C:\\ff\\ffmpeg.exe>), the location "
       "chosen with " +
           ffmpegSetting + ", is a folder" + notWindowsFix},
      // Debian's own ffmpeg chosen as ffmpeg: the batch file's command interpreter cannot start
      // it ("Can't recognize", exit status 49 in its log), nor can the queue.
      {"ExecuteWithLinuxFfmpeg",
       linuxFfmpegLayout + "Execute FFmpeg=1\n",
       {},
       {},
       {},
       "c1",
       1,
       "Cannot start ffmpeg: \"C:\\usr\\bin\\ffmpeg\" (<host C:\\usr\\bin\\ffmpeg>), the "
       "location chosen with " +
           ffmpegSetting + ", is a Linux program (ELF)" + notWindowsFix,
       "",
       {{"C:\\usr\\bin\\ffmpeg", elf}}},
      {"QueueWithLinuxFfmpeg",
       linuxFfmpegLayout,
       {},
       {},
       {"--encode"},
       "c1",
       1,
       "Cannot start ffmpeg: \"C:\\usr\\bin\\ffmpeg\" (<host C:\\usr\\bin\\ffmpeg>), the "
       "location chosen with " +
           ffmpegSetting + ", is a Linux program (ELF)" + notWindowsFix,
       "",
       {{"C:\\usr\\bin\\ffmpeg", elf}}},
      {"QueueWithAScriptForFfmpeg",
       queueLayout,
       {},
       {},
       {"--encode"},
       "c1",
       1,
       "Cannot start ffmpeg: \"C:\\ff\\ffmpeg.exe\" (<host C:\\ff\\ffmpeg.exe>), the location "
       "chosen with " +
           ffmpegSetting + ", is a script (it starts with #!)" + notWindowsFix,
       "",
       {{"C:\\ff\\ffmpeg.exe", "#!/bin/sh\nexec /usr/bin/ffmpeg \"$@\"\n"}}},
      {"WaitWithALinuxFfmpegOnTheSearchPath",
       "[Output]\nFormat=1\nMakeffmpeg=1\nExecute FFmpeg=1\n",
       {},
       {},
       {"--wait"},
       "c1",
       1,
       "Cannot start ffmpeg: no location is chosen with " + ffmpegSetting +
           ", and the ffmpeg.exe that the command interpreter finds, \"C:\\windows\\ffmpeg.exe\" "
           "(<host C:\\windows\\ffmpeg.exe>), is a Linux program (ELF)" +
           notWindowsFix,
       "",
       {{"C:\\windows\\ffmpeg.exe", elf}}},
      // Where it is chosen on the command line, before anything is read for the run.
      {"FfmpegOptionIsALinuxProgram",
       "[Output]\nFormat=1\n",
       {},
       {},
       {"--ffmpeg", "C:\\usr\\bin\\ffmpeg", "--no-launch"},
       "c1",
       1,
       "--ffmpeg: \"C:\\usr\\bin\\ffmpeg\" (<host C:\\usr\\bin\\ffmpeg>) is a Linux program "
       "(ELF), not a Windows program: the batch file, the job lists and the encode queue start "
       "Windows programs (under Wine outside Windows). Choose a Windows ffmpeg.exe built with "
       "AviSynth support (scripts/get-encoders.sh sets one up under Wine).\n",
       "",
       {{"C:\\usr\\bin\\ffmpeg", elf}}},
      {"SetVirtualDub2ToAFolder",
       "[Output]\nFormat=1\n",
       {},
       {"C:\\vd2\\VirtualDub.exe"},
       {"--set", "File.VirtualDub No2=C:\\vd2\\VirtualDub.exe", "--no-launch"},
       "c1",
       1,
       "--set: \"C:\\vd2\\VirtualDub.exe\" (<host C:\\vd2\\VirtualDub.exe>) is a folder, not a "
       "Windows program: the batch file, the job lists and the encode queue start Windows "
       "programs (under Wine outside Windows). Choose the VirtualDub.exe of a second Windows "
       "VirtualDub.\n"},
      {"QueueWithVirtualDubMissing",
       "[File]\nVCF deint=C:\\vd\\deint.vcf\nVCF separate=C:\\vd\\separate.vcf\nVCF "
       "LR=C:\\vd\\lr.vcf\n[Output]\nFormat=1\nMakeVDJobs=1\n",
       {"C:\\vd\\deint.vcf", "C:\\vd\\separate.vcf", "C:\\vd\\lr.vcf"},
       {},
       {"--encode"},
       "c1",
       1,
       "Cannot start VirtualDub: \"C:\\vd\\VirtualDub.exe\" (<host C:\\vd\\VirtualDub.exe>), the "
       "VirtualDub.exe beside the file of \"VCF for deinterlacing\" (quillmere-cli: --set "
       "\"File.VCF deint=...\"), does not exist. Put VirtualDub.exe there, or choose a .vcf file "
       "in "
       "the folder of VirtualDub.exe. Nothing was written.\n"},
      {"WaitWithoutFfmpegLocation",
       "[Output]\nFormat=1\nMakeffmpeg=1\nExecute FFmpeg=1\n",
       {},
       {},
       {"--wait"},
       "c1",
       1,
       "Cannot start ffmpeg: no location is chosen with " + ffmpegSetting +
           ", and the command interpreter that runs the batch file finds no ffmpeg.exe in the "
           "folders it searches: " +
           searched + ". Choose ffmpeg.exe. Nothing was written.\n"},
      // Found there, the batch file is written and started (here Wine is missing).
      {"WaitWithFfmpegOnTheSearchPath",
       "[Output]\nFormat=1\nMakeffmpeg=1\nExecute FFmpeg=1\n",
       {"C:\\windows\\ffmpeg.exe"},
       {},
       {"--wait"},
       "c1",
       4,
       "Cannot start \"C:\\v\\c1_LR.bat\". Wine is not installed: no program \"wine\" was found on "
       "the PATH. Install Wine (see \"Encoding on Linux\" in the README) or start the file by "
       "hand.\n",
       "C:\\v\\c1_LR.avs\nC:\\v\\c1_LR.bat\n"},
      {"LogNameIsAFolder",
       queueLayout,
       {"C:\\ff\\ffmpeg.exe"},
       {"C:\\v\\c1_LR.avs.log"},
       {"--encode"},
       "c1",
       1,
       "Cannot create file \"C:\\v\\c1_LR.avs.log\". A folder of that name is there. Nothing was "
       "written.\n"},
      {"LogNameOver255Bytes",
       queueLayout,
       {"C:\\ff\\ffmpeg.exe"},
       {},
       {"--encode"},
       k246,
       1,
       "Cannot create file \"C:\\v\\" + k246 +
           "_LR.avs.log\". Its name is 257 bytes long, and a name holds at most 255. Nothing was "
           "written.\n"},
      {"EncodeWithNothingToEncode",
       ffmpegLocation + "[Output]\nFormat=1\n",
       {"C:\\ff\\ffmpeg.exe"},
       {},
       {"--encode"},
       "c1",
       1,
       "--encode: There is nothing to encode: the layout makes neither the batch file (\"Make "
       "ffmpeg *.bat file\", --make-batch-file) nor job lists (\"Make VirtualDub Job file(s)\", "
       "--make-job-lists). Nothing was written.\n"},
      {"WaitWithNothingStarted",
       queueLayout,
       {"C:\\ff\\ffmpeg.exe"},
       {},
       {"--wait"},
       "c1",
       1,
       "--wait: Nothing would be started to wait for: the layout starts neither the batch file "
       "(\"Make ffmpeg *.bat file\" with \"Execute ffmpeg\", --set \"Output.Execute FFmpeg=1\") "
       "nor "
       "VirtualDub (\"Make VirtualDub Job file(s)\" with \"Execute VirtualDub\", --set "
       "\"Output.Execute VirtualDub=1\"). Nothing was written.\n"},
  };
  // No Wine to start.
  test::ScopedEnv path("PATH", (temp.root() / "empty").string());
  // Each row gets fresh drives, so files from one row cannot satisfy the next. The fixture's temp
  // only supplies the PATH folder that holds no wine.
  for (const Case& c : cases) {
    test::TempDrives drives;
    // A Wine prefix that knows drive C: as the run maps it (and so is not announced as new).
    const auto winePrefix = drives.root() / "prefix";
    // The link target is the same host folder that the --drive argument below maps to C:, so the
    // prefix and the run agree on the drive.
    std::filesystem::create_directories(winePrefix / "dosdevices");
    std::filesystem::create_directory_symlink(drives.root() / "c",
                                              winePrefix / "dosdevices" / "c:");
    test::ScopedEnv prefix("WINEPREFIX", winePrefix.string());
    const std::string left = "C:\\v\\" + c.stem + "_L.avi";
    const std::string right = "C:\\v\\" + c.stem + "_R.avi";
    // Both inputs exist in every row, so each refusal comes from the setting under test and not
    // from a missing input.
    for (const std::string& file : {left, right}) {
      drives.put(file);
    }
    for (const std::string& file : c.files) {
      // An .exe gets the two bytes "MZ", the start of a Windows executable. Every other listed
      // file, such as the .vcf files, stays empty.
      drives.put(file, file.ends_with(".exe") ? "MZ" : "");
    }
    for (const auto& [file, content] : c.contents) {
      drives.put(file, content);
    }
    for (const std::string& folder : c.folders) {
      // A folder where the run expects a file (ffmpeg.exe, VirtualDub.exe, the log name) produces
      // that row's "is a folder" refusal.
      drives.makeFolder(folder);
    }
    drives.put("C:\\layouts\\test.lay", crlf(c.layout));
    // A snapshot taken after every setup write, the layout included. A row that writes nothing
    // must end with exactly this set of files.
    const auto before = drives.allFiles();
    // --settings and the drive mapping take host paths, while --left and --right take Windows
    // paths under the mapped C:.
    std::vector<std::string> args{"convert",
                                  "--settings",
                                  utf8Of(drives.host("C:\\layouts\\test.lay")),
                                  "--extension",
                                  ".mkv",
                                  "--drive",
                                  "C:=" + utf8Of(drives.root() / "c"),
                                  "--left",
                                  left,
                                  "--right",
                                  right};
    // The row's arguments come last, after the inputs, so --encode, --wait, --ffmpeg or --set are
    // appended to the common command.
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto result = run(args);
    std::string err = c.err;
    // Replaces each <host WINPATH> marker in the expected text with drives.host(WINPATH); at + 6
    // skips the six characters of "<host ". The search resumes after the inserted path, so text
    // inside a host path is never taken for a marker.
    for (auto at = err.find("<host "); at != std::string::npos; at = err.find("<host ", at)) {
      const auto end = err.find('>', at);
      const std::string host = utf8Of(drives.host(err.substr(at + 6, end - at - 6)));
      err.replace(at, end + 1 - at, host);
      at += host.size();
    }
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_EQ(result.err, err) << c.name;
    EXPECT_EQ(result.out, c.out) << c.name;
    // Only runs that write nothing are checked for untouched files. The row that writes and starts
    // the batch file lists its files in out instead.
    if (c.out.empty()) {
      EXPECT_EQ(drives.allFiles(), before) << c.name;
    }
  }
}

#ifndef _WIN32
// A request to end (kill, timeout) and the end of the terminal cancel the queue as Ctrl+C does:
// the running encode ends, what waits does not start, and the queue says so.
TEST(CliQueue, EndingSignalsCancelLikeCtrlC) {
  // Each signal gets its own drives, jobs and starter, so a cancelled state or files left by one
  // signal cannot carry into the next.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    test::TempDrives temp;
    temp.put("C:\\ff\\ffmpeg.exe");
    // The program named by QUILLMERE_STANDIN_ENCODER replaces the empty ffmpeg.exe. With
    // QM_STANDIN_SECONDS at 30, an encode left alone would far outlast the 10-second bound checked
    // below.
    std::filesystem::copy_file(QUILLMERE_STANDIN_ENCODER, temp.host("C:\\ff\\ffmpeg.exe"),
                               std::filesystem::copy_options::overwrite_existing);
    temp.makeFolder("C:\\v");
    test::ScopedEnv slow("QM_STANDIN_SECONDS", "30");
    // Two jobs run one at a time: a is running when the signal comes and b is still waiting. That
    // yields one "was cancelled" line and one "before it started" line.
    std::vector<EncodeJob> jobs;
    for (const char* name : {"a", "b"}) {
      EncodeJob job;
      job.script = std::string("C:\\v\\") + name + ".avs";
      job.request = {"C:\\ff\\ffmpeg.exe",
                     {"-i", std::string(name) + ".avs", std::string(name) + ".mp4"},
                     "C:\\v\\",
                     job.script + ".log"};
      job.output = std::string("C:\\v\\") + name + ".mp4";
      jobs.push_back(job);
    }
    HostJobStarter starter(temp.driveMap(), ProgramHost::Native);
    std::ostringstream err;
    // The signal goes to this whole process after 300 ms, while runEncodeQueue is blocked on job
    // a. SIGINT, SIGTERM and SIGHUP end a process by default, so the test survives only if the
    // queue takes the signal itself.
    std::thread sender([signal] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ::kill(::getpid(), signal);
    });
    const auto start = std::chrono::steady_clock::now();
    // Blocks until the queue ends. A queue ended by a signal must report false, as the next check
    // requires.
    const bool succeeded = runEncodeQueue(jobs, nullptr, starter, 1, false, err);
    // The thread is joined before the checks, so it has sent its signal whatever the outcome.
    sender.join();
    EXPECT_FALSE(succeeded) << signal;
    // Well under the 30 seconds each encode was set to take, so the running encode was ended and
    // not waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << signal;
    EXPECT_NE(err.str().find("\"C:\\v\\a.avs\" cancelled: was cancelled."), std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("\"C:\\v\\b.avs\" cancelled: was cancelled before it started."),
              std::string::npos)
        << err.str();
    // The encode that was ended leaves no output file behind.
    EXPECT_FALSE(temp.exists("C:\\v\\a.mp4")) << signal;
  }
}
#endif

#ifndef _WIN32
// A failed encode says why: what the program printed on its standard output that is no progress
// (as Wine prints that it cannot start a program) reaches its log, the end of which follows
// "failed"; an empty log is said to be empty. The summary counts it as failed, not as done.
TEST(CliQueue, AFailedEncodeSaysWhy) {
  // One row: the shell body that serves as ffmpeg.exe, the exact log it must leave, and the
  // standard error after the "running" line.
  struct Case {
    std::string name;
    std::string script; // the program, a shell script
    std::string log;
    std::string err;
  };
  const std::vector<Case> cases{
      {"WineCannotStartIt",
       "echo 'Application could not be started, or no application associated with the specified "
       "file.'\nprintf 'ShellExecuteEx failed: File not found.\\r\\n\\n'\nexit 1\n",
       "Application could not be started, or no application associated with the specified "
       "file.\nShellExecuteEx failed: File not found.\r\n\n\r\nquillmere: \"C:\\v\\a.avs\" ended "
       "with exit status 1.\r\n",
       "\"C:\\v\\a.avs\" failed: ended with exit status 1. The end of its log "
       "\"C:\\v\\a.avs.log\":\n"
       "  Application could not be started, or no application associated with the specified "
       "file.\n  ShellExecuteEx failed: File not found.\nEncoding 0%: 0 of 1 done, 1 failed\n"},
      {"ItPrintsNothing", "exit 1\n",
       "\r\nquillmere: \"C:\\v\\a.avs\" ended with exit status 1.\r\n",
       "\"C:\\v\\a.avs\" failed: ended with exit status 1. The log \"C:\\v\\a.avs.log\" is empty: "
       "the program printed nothing.\nEncoding 0%: 0 of 1 done, 1 failed\n"},
      // Progress lines stay out of the log, and an unended last line goes in.
      {"ProgressAndAnUnendedLine",
       "printf 'frame=1\\nout_time_us=100\\nprogress=continue\\nlast words'\nexit 2\n",
       "last words\r\nquillmere: \"C:\\v\\a.avs\" ended with exit status 2.\r\n",
       "\"C:\\v\\a.avs\" failed: ended with exit status 2. The end of its log "
       "\"C:\\v\\a.avs.log\":\n"
       "  last words\nEncoding 0%: 0 of 1 done, 1 failed\n"},
  };
  for (const Case& c : cases) {
    test::TempDrives temp;
    // The shell script itself serves as ffmpeg.exe: a #!/bin/sh line, then the row's body.
    temp.put("C:\\ff\\ffmpeg.exe", "#!/bin/sh\n" + c.script);
    // owner_all gives the owner read, write and execute, so the script can be run directly.
    std::filesystem::permissions(temp.host("C:\\ff\\ffmpeg.exe"),
                                 std::filesystem::perms::owner_all);
    temp.makeFolder("C:\\v");
    EncodeJob job;
    job.script = "C:\\v\\a.avs";
    job.request = {"C:\\ff\\ffmpeg.exe", {"-i", "a.avs", "a.mp4"}, "C:\\v\\", "C:\\v\\a.avs.log"};
    job.output = "C:\\v\\a.mp4";
    // With reportsProgress set, the frame=, out_time_us= and progress= lines of the third row are
    // held out of the log.
    job.reportsProgress = true;
    HostJobStarter starter(temp.driveMap(), ProgramHost::Native);
    std::ostringstream err;
    EXPECT_FALSE(runEncodeQueue({job}, nullptr, starter, 1, false, err)) << c.name;
    // The log holds the program's other output byte for byte, then CRLF and a "quillmere:" line
    // with the exit status. For example, the first row's "\r\n\n" passes unchanged before the
    // added "\r\nquillmere: ...".
    EXPECT_EQ(temp.read("C:\\v\\a.avs.log"), c.log) << c.name;
    // Standard error opens with the "running" line. The log excerpt is indented two spaces and
    // drops the \r and the blank line, and the summary counts 0 done and 1 failed.
    EXPECT_EQ(err.str(), "\"C:\\v\\a.avs\" running\n" + c.err) << c.name;
  }
}
#endif

#ifndef _WIN32
// Wine makes a prefix that does not exist at its first start, which takes a while: the run says
// so right before that start, and a run refused before it starts nothing says nothing of it.
TEST_F(Cli, AWinePrefixToBeMadeIsAnnouncedBeforeTheFirstStart) {
  // The inputs exist and ffmpeg.exe starts with "MZ", so every case passes its file checks and
  // differs only in what would be started.
  temp.put("C:\\v\\a_L.avi");
  temp.put("C:\\v\\a_R.avi");
  temp.put("C:\\ff\\ffmpeg.exe", "MZ");
  // The prefix is never created, and its name holds a space, so the notice must quote it in both
  // places.
  const auto prefix = temp.root() / "new prefix";
  const std::string notice = "The Wine prefix \"" + prefix.string() +
                             "\" does not exist yet: Wine creates it at its first start, which "
                             "takes a while and may show a window. To create it first, run: "
                             "WINEPREFIX=\"" +
                             prefix.string() + "\" wineboot -i\n";
  // Through Z:, the drive a new prefix has.
  std::string ffmpeg = "Z:" + host("C:\\ff\\ffmpeg.exe");
  // Host slashes become backslashes, so the Z: path reads as a Windows path. For example,
  // /tmp/x/c/ff/ffmpeg.exe becomes Z:\tmp\x\c\ff\ffmpeg.exe.
  std::replace(ffmpeg.begin(), ffmpeg.end(), '/', '\\');
  const std::string location = "[File]\nffmpeg location=" + ffmpeg + "\n";
  // A batch file with --wait fails to start (status 4), and --encode of a batch file ends with 6;
  // both are announced first. --encode with nothing to encode is refused with 1 before any start,
  // so it prints no notice.
  const struct {
    std::string layout;
    std::string how;
    int status;
    bool announced;
  } cases[] = {
      {location + "[Output]\nFormat=1\nMakeffmpeg=1\nExecute FFmpeg=1\n", "--wait", 4, true},
      {location + "[Output]\nFormat=1\nMakeffmpeg=1\n", "--encode", 6, true},
      {location + "[Output]\nFormat=1\n", "--encode", 1, false},
  };
  test::ScopedEnv winePrefix("WINEPREFIX", prefix.string());
  // An empty PATH means no wine is found, so any start fails, but only after the notice is
  // printed.
  test::ScopedEnv path("PATH", (temp.root() / "empty").string());
  for (const auto& c : cases) {
    const auto result =
        run({"convert", "--settings", layout(c.layout), "--extension", ".mkv", "--left",
             host("C:\\v\\a_L.avi"), "--right", host("C:\\v\\a_R.avi"), c.how});
    EXPECT_EQ(result.status, c.status) << c.how << ": " << result.err;
    // The notice must be the very first thing on standard error. The find on the next check makes
    // sure an unannounced run mentions the prefix nowhere.
    EXPECT_EQ(result.err.starts_with(notice), c.announced) << c.how << ": " << result.err;
    EXPECT_EQ(result.err.find("does not exist yet") == std::string::npos, !c.announced)
        << result.err;
  }
}
#endif

// --version needs no command and prints one line on standard output.
TEST_F(Cli, VersionIsShown) {
  const auto result = run({"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "quillmere-cli 0.99b\n");
}

// A mistyped option or command gets a "Did you mean" line naming the close name, but only if one
// is close enough. Every case still ends with status 2.
TEST_F(Cli, MistypedNamesGetAHint) {
  const struct {
    std::vector<std::string> args;
    const char* hint; // nullptr: no name is close enough
  } cases[] = {
      {{"convert", "--ofset", "3"}, "Did you mean \"--offset\" for \"--ofset\"?\n"},
      {{"convert", "--no-lanuch"}, "Did you mean \"--no-launch\" for \"--no-lanuch\"?\n"},
      {{"convert", "--pictures-fr=25"}, "Did you mean \"--picture-fr\" for \"--pictures-fr\"?\n"},
      {{"convrt", "--left", "C:\\a.avi"}, "Did you mean \"convert\" for \"convrt\"?\n"},
      {{"convert", "--colour"}, nullptr},
      {{"export"}, nullptr},
  };
  for (const auto& c : cases) {
    // c.args[1 % size] is the second argument, or the first when only one is given (1 % 1 == 0, so
    // "export" traces as itself).
    SCOPED_TRACE(c.args[1 % c.args.size()]);
    const auto result = run(c.args);
    EXPECT_EQ(result.status, 2);
    const auto hint = result.err.find("Did you mean");
    if (c.hint == nullptr) {
      EXPECT_EQ(hint, std::string::npos) << result.err;
    } else {
      ASSERT_NE(hint, std::string::npos) << result.err;
      // The hint is compared from "Did you mean" to the end, so it must be the last text on
      // standard error.
      EXPECT_EQ(result.err.substr(hint), c.hint);
    }
  }
}

// Input Format=1 is side-by-side and output Format=3 is mono, so only the left file is used. The
// right file, which does not even exist, is neither opened nor refused.
TEST_F(Cli, RightFilesAreIgnoredWhereNoRightDialogIsShown) {
  temp.put("C:\\v\\sbs.avi");
  const auto settings = layout("[Input]\nFormat=1\n[Output]\nFormat=3\n");
  const auto result =
      convert({"--settings", settings, "--left", "C:\\v\\sbs.avi", "--right", "C:\\v\\x.avi"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "C:\\v\\sbs.avs\n");
}

// Both forms, the separate value and --opt=value, must take values that begin with a minus. An
// offset of -3 gives the right script Trim(0,g-4): with g frames it keeps frames 0 to g-4 and
// drops the last 3.
TEST_F(Cli, ValuesMayBeginWithAMinus) {
  temp.put("C:\\v\\a_L.avi");
  temp.put("C:\\v\\a_R.avi");
  const auto settings = layout("[Output]\nMakeffmpeg=1\n");
  for (const std::vector<std::string>& form :
       {std::vector<std::string>{"--offset", "-3", "--ffmpeg-params", "-c:v libx264 -crf 18"},
        std::vector<std::string>{"--offset=-3", "--ffmpeg-params=-c:v libx264 -crf 18"}}) {
    std::vector<std::string> args{"--settings", settings, "--extension", ".mkv"};
    args.insert(args.end(), form.begin(), form.end());
    args.insert(args.end(), {"--left", "C:\\v\\a_L.avi", "--right", "C:\\v\\a_R.avi"});
    const auto result = convert(args);
    // ASSERT stops this form at once, since the reads below would fail on files never written.
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(temp.read("C:\\v\\a_R.avs"), crlf("AVISource(\"a_R.avi\")\n"
                                                "g = Framecount()\n"
                                                "Trim(0,g-4)\n"));
    EXPECT_NE(temp.read("C:\\v\\a_L.bat")
                  .find("\"ffmpeg.exe\" -i \"a_L.avs\" -c:v libx264 -crf 18 \"a_L.mkv\""),
              std::string::npos);
  }
}

// Empty values are taken as given. An empty --ffmpeg-params leaves two spaces between the input
// and output names, and an empty --extension leaves "a_L" with no extension.
TEST_F(Cli, EmptyValuesAreValues) {
  temp.put("C:\\v\\a_L.avi");
  temp.put("C:\\v\\a_R.avi");
  const auto settings = layout("[Output]\nMakeffmpeg=1\n");
  const struct {
    std::vector<std::string> form;
    const char* line;
  } cases[] = {
      {{"--ffmpeg-params", "", "--extension", ".mkv"},
       "\"ffmpeg.exe\" -i \"a_L.avs\"  \"a_L.mkv\""},
      {{"--ffmpeg-params=", "--extension=.mkv"}, "\"ffmpeg.exe\" -i \"a_L.avs\"  \"a_L.mkv\""},
      {{"--extension", ".mkv", "--ffmpeg-params="}, "\"ffmpeg.exe\" -i \"a_L.avs\"  \"a_L.mkv\""},
      {{"--ffmpeg-params", "-y", "--extension", ""}, "\"ffmpeg.exe\" -i \"a_L.avs\" -y \"a_L\""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"--settings", settings};
    args.insert(args.end(), c.form.begin(), c.form.end());
    args.insert(args.end(), {"--left", "C:\\v\\a_L.avi", "--right", "C:\\v\\a_R.avi"});
    const auto result = convert(args);
    ASSERT_EQ(result.status, 0) << result.err;
    const auto text = temp.read("C:\\v\\a_L.bat");
    const auto start = text.find("\"ffmpeg.exe\"");
    ASSERT_NE(start, std::string::npos) << text;
    // The batch line runs from "ffmpeg.exe" to the next \r, where the file's CRLF line end begins.
    EXPECT_EQ(text.substr(start, text.find('\r', start) - start), c.line);
  }
}

// A settings file or input that cannot be opened ends with status 1. The message gives the Windows
// path, then the host path in brackets, then the system's reason.
TEST_F(Cli, ErrorsEndWithStatusOne) {
  temp.put("C:\\v\\a_L.avi");
  temp.put("C:\\v\\a_R.avi");
  // The settings file is given as a host path, yet the message names it C:\none.ini, because the
  // drive mapping is applied in reverse.
  const auto missing = convert({"--settings", hostC() + "/none.ini", "--left", "C:\\v\\a_L.avi"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "--settings: Cannot open file \"C:\\none.ini\" (" + host("C:\\none.ini") +
                             "). No such file or directory\n");

  const auto left = convert({"--left", "C:\\v\\gone_L.avi", "--right", "C:\\v\\a_R.avi"});
  EXPECT_EQ(left.status, 1);
  EXPECT_EQ(left.err, "--left: Cannot open file \"C:\\v\\gone_L.avi\" (" +
                          host("C:\\v\\gone_L.avi") + "). No such file or directory\n");
}

// Every value the command line gets wrong is a usage error, decided before any file is read or
// written, with a message that names the option and what it takes.
TEST_F(Cli, UsageErrorsNameTheOptionAndEndWithStatusTwo) {
  // Both inputs exist, so each status 2 below must come from the bad value alone.
  temp.put("C:\\v\\a_L.avi");
  temp.put("C:\\v\\a_R.avi");
  // The rows cover integer parsing, an unknown option, layout names (lowercase and hyphenated
  // only), --set ranges and 0/1 flags, close-key hints within and across sections, text keys read
  // as numbers, and a value missing its section.
  const struct {
    std::vector<std::string> args;
    std::string err; // the first line
  } cases[] = {
      {{"--offset", "abc"}, "--offset: 'abc' is not a valid integer value"},
      {{"--offset", "1.5"}, "--offset: '1.5' is not a valid integer value"},
      {{"--offset", "x1"}, "--offset: 'x1' is not a valid integer value"},
      {{"--lefft", "C:\\v\\b_L.avi"},
       "The following arguments were not expected: --lefft C:\\v\\b_L.avi"},
      {{"--output", "sbs"},
       "--output: 'sbs' is not a layout; the layouts are separate, side-by-side, over-under "
       "and mono"},
      {{"--input", "Side-by-side"},
       "--input: 'Side-by-side' is not a layout; the layouts are separate, side-by-side, "
       "over-under and mono"},
      {{"--set", "Output.Format=7"},
       "--set: [Output] Format takes 0 to 3 (0 Separate L and R files, 1 Side-by-side (LR), 2 "
       "Over-under (OU), 3 Mono), not '7'"},
      {{"--set", "output.format=x"},
       "--set: [Output] Format takes 0 to 3 (0 Separate L and R files, 1 Side-by-side (LR), 2 "
       "Over-under (OU), 3 Mono), not 'x'"},
      {{"--set", "Output.Makeffmpeg=2"}, "--set: [Output] Makeffmpeg takes 0 or 1, not '2'"},
      {{"--set", "Final.User FR Num=25.5"},
       "--set: [Final] User FR Num takes a whole number, not '25.5'"},
      // The count --jobs takes, and 0 for one per core.
      {{"--set", "Output.Queue Jobs=1025"},
       "--set: [Output] Queue Jobs takes a whole number from 0 to 1024, not '1025'"},
      {{"--set", "Output.Queue Jobs=-1"},
       "--set: [Output] Queue Jobs takes a whole number from 0 to 1024, not '-1'"},
      {{"--set", "Output.Fromat=1"},
       "--set: there is no key [Output] Fromat; did you mean Output.Format? quillmere-cli keys "
       "lists every key"},
      {{"--set", "Output.Formatt=1"},
       "--set: there is no key [Output] Formatt; did you mean Output.Format? quillmere-cli keys "
       "lists every key"},
      // The right key under another section.
      {{"--set", "Input.Makeffmpeg=1"},
       "--set: there is no key [Input] Makeffmpeg; did you mean Output.Makeffmpeg? quillmere-cli "
       "keys lists every key"},
      // Nothing near enough to be a slip.
      {{"--set", "Output.Loudness=1"},
       "--set: there is no key [Output] Loudness; quillmere-cli keys lists every key"},
      // A text that every conversion reads as a number is checked as one, naming its key.
      {{"--set", "Input.Audio Frames=abc"},
       "--set: [Input] Audio Frames takes a whole number, written into the scripts as typed, not "
       "'abc'"},
      {{"--set", "Format=1"},
       "--set: 'Format=1' is not SECTION.KEY=VALUE (for example Output.Format=1); "
       "quillmere-cli keys lists every key"},
  };
  // The inputs are appended to every row, so a refusal cannot come from them being absent.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--left", "C:\\v\\a_L.avi", "--right", "C:\\v\\a_R.avi"});
    const auto result = convert(args);
    EXPECT_EQ(result.status, 2);
    // Only the first line of standard error is compared; what follows it is not fixed by this
    // test.
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.err);
    EXPECT_EQ(result.out, "");
  }
  // Checked once after all rows: the inputs are the only files, so no row wrote anything.
  EXPECT_EQ(temp.allFiles(), (std::vector<std::string>{"C:\\v\\a_L.avi", "C:\\v\\a_R.avi"}));
}

// The named options and --set give the run what a settings file would: the same files, the
// same lines. Each row is checked against the run of the same keys from a layout file.
TEST_F(Cli, NamedOptionsAndSetActLikeTheSettingsFile) {
  // ffmpeg.exe begins with "MZ" so that --ffmpeg in the last row is accepted as a Windows program.
  temp.put("C:\\v\\a_L.avi");
  temp.put("C:\\v\\a_R.avi");
  temp.put("C:\\ff\\ffmpeg.exe", "MZ");
  temp.put("C:\\layouts\\empty.lay");
  // An empty layout, so in the named run the row's options are the only settings.
  const std::string empty = hostC() + "/layouts/empty.lay";
  const struct {
    std::vector<std::string> args;
    std::string settings;
    std::string out;
  } cases[] = {
      {{"--output", "side-by-side", "--make-batch-file"},
       "[Output]\nFormat=1\nMakeffmpeg=1\n",
       "C:\\v\\a_LR.avs\nC:\\v\\a_LR.bat\n"},
      {{"--set", "Output.Format=1", "--set", "output.makeffmpeg=1"},
       "[Output]\nFormat=1\nMakeffmpeg=1\n",
       "C:\\v\\a_LR.avs\nC:\\v\\a_LR.bat\n"},
      {{"--output", "over-under", "--output-half-height", "--set", "Output.Format=1"},
       "[Output]\nFormat=2\nHalf Height=1\n",
       "C:\\v\\a_OU.avs\n"},
      {{"--input", "mono", "--output", "mono", "--input-half-width", "--output-half-width"},
       "[Input]\nFormat=3\nHalf Width=1\n[Output]\nFormat=3\nHalf Width=1\n",
       "C:\\v\\a_L.avs\n"},
      {{"--make-batch-file", "--ffmpeg", hostC() + "/ff/ffmpeg.exe", "--set", "File.Prefix=o_"},
       "[Output]\nMakeffmpeg=1\n[File]\nffmpeg location=C:\\ff\\ffmpeg.exe\nPrefix=o_\n",
       "C:\\v\\o_a_L.avs\nC:\\v\\o_a_R.avs\nC:\\v\\o_a_L.bat\n"},
  };
  // Reads back every file named in a run's output, in order, so two runs can be compared file by
  // file.
  const auto texts = [&](const std::string& out) {
    std::vector<std::string> result;
    for (const auto& path : namesOfList(out)) {
      result.push_back(temp.read(path));
    }
    return result;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    std::vector<std::string> args{"--settings", empty};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--left", "C:\\v\\a_L.avi", "--right", "C:\\v\\a_R.avi"});
    // The named run and the stored run write the same file names, so the stored run overwrites the
    // named run's files. namedTexts is therefore read before the stored run starts.
    const auto named = convert(args);
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.err, "");
    EXPECT_EQ(named.out, c.out);
    const auto namedTexts = texts(named.out);
    const auto stored = convert({"--settings", layout(c.settings), "--left", "C:\\v\\a_L.avi",
                                 "--right", "C:\\v\\a_R.avi"});
    ASSERT_EQ(stored.status, 0) << stored.err;
    EXPECT_EQ(stored.out, c.out);
    EXPECT_EQ(texts(stored.out), namedTexts);
  }
  // The first row, in full: what a newcomer's command writes.
  const auto newcomer =
      convert({"--settings", empty, "--output", "side-by-side", "--make-batch-file",
               "--ffmpeg-params", "-c:v utvideo", "--extension", ".avi", "--left", "C:\\v\\a_L.avi",
               "--right", "C:\\v\\a_R.avi"});
  ASSERT_EQ(newcomer.status, 0) << newcomer.err;
  // Side-by-side: each source is saved as a and b, then StackHorizontal places L on the left and R
  // on the right.
  EXPECT_EQ(temp.read("C:\\v\\a_LR.avs"), crlf("AVISource(\"a_L.avi\")\na=last\n"
                                               "AVISource(\"a_R.avi\")\nb=last\n"
                                               "StackHorizontal(a,b)\n"));
  // The batch file is a fixed header, then one ffmpeg line with the chosen parameters between the
  // script and the output named with the .avi extension.
  EXPECT_EQ(temp.read("C:\\v\\a_LR.bat"),
            crlf("@echo off\nREM Exact versions avisynth 2.5.8 and ffmpeg version 2.5.2 32-bit "
                 "are required!\n\"ffmpeg.exe\" -i \"a_LR.avs\" -c:v utvideo \"a_LR.avi\"\n"));
}

// --save-layout writes the layout the options make, which loads back to the same run; without
// input files it writes only that.
TEST_F(Cli, SaveLayoutWritesWhatTheOptionsMake) {
  // The first run gives no inputs, so it writes and lists only C:\sbs.lay.
  temp.put("C:\\v\\a_L.avi");
  temp.put("C:\\v\\a_R.avi");
  const auto saved = convert({"--settings", layout(""), "--output", "side-by-side",
                              "--make-batch-file", "--save-layout", hostC() + "/sbs.lay"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(saved.out, "C:\\sbs.lay\n");
  const std::string text = temp.read("C:\\sbs.lay");
  // The saved file is searched rather than compared whole, since it may hold other keys; its lines
  // end in CRLF.
  EXPECT_NE(text.find("[Output]\r\nFormat=1\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nMakeffmpeg=1\r\n"), std::string::npos) << text;
  // Loading the saved layout gives the same side-by-side run with a batch file, so the file
  // round-trips.
  const auto run = convert({"--settings", hostC() + "/sbs.lay", "--left", "C:\\v\\a_L.avi",
                            "--right", "C:\\v\\a_R.avi"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "C:\\v\\a_LR.avs\nC:\\v\\a_LR.bat\n");

  // With a run, the layout comes after the run's files; a run that is refused writes none.
  const auto both =
      convert({"--settings", hostC() + "/sbs.lay", "--set", "File.Prefix=o_", "--save-layout",
               hostC() + "/o.lay", "--left", "C:\\v\\a_L.avi", "--right", "C:\\v\\a_R.avi"});
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(both.out, "C:\\v\\o_a_LR.avs\nC:\\v\\o_a_LR.bat\nC:\\o.lay\n");
  // A left file without right files is refused as in the "Nothing to convert" rows. --save-layout
  // then writes nothing, since the layout is written only after a run succeeds.
  const auto refused = convert({"--settings", hostC() + "/sbs.lay", "--save-layout",
                                hostC() + "/refused.lay", "--left", "C:\\v\\a_L.avi"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_FALSE(temp.exists("C:\\refused.lay"));
}

// A value of a settings file that the load clamps or ignores is named on standard error; the
// run goes on with the value as read.
TEST_F(Cli, ValuesReadOtherwiseAreWarnedAbout) {
  // The layout holds an out-of-range Format, a non-number flag, a flag above 1 and a misspelled
  // key. The load must warn about each one and still run.
  temp.put("C:\\v\\a_L.avi");
  temp.put("C:\\v\\a_R.avi");
  const auto result = convert(
      {"--settings", layout("[Output]\nFormat=7\nMakeffmpeg=x\nExecute FFmpeg=3\nFromat=1\n"),
       "--left", "C:\\v\\a_L.avi", "--right", "C:\\v\\a_R.avi"});
  // Warnings keep status 0. Format=7 is read as 3 (mono), which is why the run writes the single
  // a_L.avs.
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "Warning: \"C:\\layouts\\test.lay\" (" + host("C:\\layouts\\test.lay") +
                            ") holds values that are read otherwise:\n"
                            "  [Output] Format=7 is outside 0 to 3; it is read as 3 (Mono).\n"
                            "  [Output] Makeffmpeg=x is not a whole number; it is ignored and "
                            "Makeffmpeg stays 0.\n"
                            "  [Output] Execute FFmpeg=3 is neither 0 nor 1; it is read as 1.\n"
                            "  [Output] Fromat is not a key Quillmere reads; it is ignored.\n");
  EXPECT_EQ(result.out, "C:\\v\\a_L.avs\n");
}

// AVISource reads AVI files: handed others, the run says so on standard error and goes on.
TEST_F(Cli, AviSourceOnOtherFilesIsWarnedOf) {
  // The first row warns about the left file and counts the other as "1 more", and the second warns
  // only about the right. The third shows the .avi check ignores case, and the fourth shows that
  // DirectShowSource (Import Options=1) silences the warning.
  const struct {
    std::vector<std::string> inputs;
    std::vector<std::string> extra;
    std::string err;
  } cases[] = {
      {{"C:\\v\\a_L.mp4", "C:\\v\\a_R.mts"},
       {},
       "Warning: AVISource will open \"C:\\v\\a_L.mp4\", which is not an .avi file (nor is 1 "
       "more): if AviSynth cannot open it, choose \"DirectShowSource\" under \"Import options\" "
       "(Input.Import Options=1).\n"},
      {{"C:\\v\\b_L.avi", "C:\\v\\b_R.mkv"},
       {},
       "Warning: AVISource will open \"C:\\v\\b_R.mkv\", which is not an .avi file: if AviSynth "
       "cannot open it, choose \"DirectShowSource\" under \"Import options\" (Input.Import "
       "Options=1).\n"},
      {{"C:\\v\\c_L.AVI", "C:\\v\\c_R.Avi"}, {}, ""},
      {{"C:\\v\\d_L.mp4", "C:\\v\\d_R.mp4"}, {"--set", "Input.Import Options=1"}, ""},
  };
  // Each row uses its own stem (a, b, c, d), so files from earlier rows cannot clash with this
  // one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inputs[0]);
    temp.put(c.inputs[0]);
    temp.put(c.inputs[1]);
    std::vector<std::string> args = c.extra;
    args.insert(args.end(), {"--left", c.inputs[0], "--right", c.inputs[1]});
    const auto result = convert(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, c.err);
  }
}

// With MVC Reference=1, an .mp4 input and files with similar names beside it (beach-l.avi,
// beach_r.avi), the run stops with status 3, names the C:\rec\beach stem and writes nothing.
TEST_F(Cli, MissingMvcFilesStopWithStatusThree) {
  temp.put("C:\\rec\\beach.mp4");
  temp.put("C:\\rec\\beach-l.avi");
  temp.put("C:\\rec\\beach_r.avi");
  const auto settings = layout("[Input]\nMVC Reference=1\n");
  const auto result = convert({"--settings", settings, "--left", "C:\\rec\\beach.mp4"});
  EXPECT_EQ(result.status, 3);
  EXPECT_NE(result.err.find("C:\\rec\\beach"), std::string::npos);
  EXPECT_EQ(result.out, "");
}

// In a settings file, a User FR Num of 25.5 gets the bare integer message but does not stop the
// load: status 0 and the mono script is written. On the command line the same value is a usage
// error, as the --set row shows.
TEST_F(Cli, BadUserFrameRateIsReportedAndTheRestLoads) {
  temp.put("C:\\v\\a_L.avi");
  const auto settings =
      layout("[Final]\nUser FR Num=25.5\n[Input]\nFormat=3\n[Output]\nFormat=3\n");
  const auto result = convert({"--settings", settings, "--left", "C:\\v\\a_L.avi"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "'25.5' is not a valid integer value\n");
  EXPECT_EQ(result.out, "C:\\v\\a_L.avs\n");
}

// The presets file pairs each name with ffmpeg parameters under [Presets] and an extension under
// [Extensions].
TEST_F(Cli, PresetsChooseParametersAndExtension) {
  temp.put("C:\\v\\a.avi");
  temp.put("C:\\p\\my.prs", crlf("[Presets]\n"
                                 "lossless=-c:v utvideo\n"
                                 "h264=-c:v libx264 -crf 18\n"
                                 "[Extensions]\n"
                                 "lossless=.avi\n"
                                 "h264=.mp4\n"));
  const std::string prs = hostC() + "/p/my.prs";
  const auto settings =
      layout("[Input]\nFormat=3\n[Output]\nFormat=3\nMakeffmpeg=1\nCodec=1\n[File]\nPrefix=o_\n");
  // Runs the conversion with extra options and returns the ffmpeg line of o_a.bat up to its \r. If
  // that line is missing, it returns the whole file, so a failing check shows it.
  const auto batchLine = [&](std::vector<std::string> extra) {
    std::vector<std::string> args{"--settings", settings, "--presets", prs};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"--left", "C:\\v\\a.avi"});
    const auto result = convert(args);
    EXPECT_EQ(result.status, 0) << result.err;
    const auto text = temp.read("C:\\v\\o_a.bat");
    const auto start = text.find("\"ffmpeg.exe\"");
    return start == std::string::npos ? text : text.substr(start, text.find('\r', start) - start);
  };
  // With no --preset, the run takes h264's parameters and .mp4 extension from the layout's
  // settings.
  EXPECT_EQ(batchLine({}), "\"ffmpeg.exe\" -i \"o_a.avs\" -c:v libx264 -crf 18 \"o_a.mp4\"");
  EXPECT_EQ(batchLine({"--preset", "lossless"}),
            "\"ffmpeg.exe\" -i \"o_a.avs\" -c:v utvideo \"o_a.avi\"");
  // An explicit --extension and --ffmpeg-params take precedence over the chosen preset's values.
  EXPECT_EQ(batchLine({"--preset", "lossless", "--extension", ".mkv", "--ffmpeg-params", "-y"}),
            "\"ffmpeg.exe\" -i \"o_a.avs\" -y \"o_a.mkv\"");

  const auto noFile = convert(
      {"--presets", hostC() + "/p/none.prs", "--preset", "lossless", "--left", "C:\\v\\a.avi"});
  // --preset without a presets file that exists is a usage error, so it gets status 2.
  EXPECT_EQ(noFile.status, 2);
  EXPECT_EQ(noFile.err, "--preset: There is no preset file \"C:\\p\\none.prs\" (" +
                            host("C:\\p\\none.prs") +
                            ") to find \"lossless\" in; name one with --presets.\n");

  const auto unknown = convert({"--presets", prs, "--preset", "nope", "--left", "C:\\v\\a.avi"});
  EXPECT_EQ(unknown.status, 2);
  // The message lists the presets in the order the file gives them.
  EXPECT_EQ(unknown.err, "--preset: There is no preset \"nope\" in \"C:\\p\\my.prs\" (" +
                             host("C:\\p\\my.prs") +
                             "); the presets are \"lossless\", \"h264\".\n");
}

// An empty --left or --right is refused as usage, even when the other inputs exist, and nothing is
// written.
TEST_F(Cli, AnEmptyInputPathIsAUsageError) {
  temp.put("C:\\v\\a.avi");
  const std::vector<std::string> cases[] = {
      {"--left", ""},
      {"--left", "C:\\v\\a.avi", "--right", ""},
  };
  for (const auto& args : cases) {
    const auto result = convert(args);
    EXPECT_EQ(result.status, 2) << args.size();
    EXPECT_EQ(result.err, "an empty --left or --right value names no file\n");
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(temp.allFiles(), std::vector<std::string>{"C:\\v\\a.avi"});
}

// Names a line in a file or on standard input, after those given as arguments, so that no
// argument list limits the number of pairs.
TEST_F(Cli, InputsFromListsAndStandardInput) {
  // Left files go in C:\v and right files in C:\w, so each written script shows which list it came
  // from.
  for (const char* name : {"a", "b", "c"}) {
    temp.put(std::string("C:\\v\\") + name + "_L.avi");
    temp.put(std::string("C:\\w\\") + name + "_R.avi");
  }
  // The list has a CRLF line end, an empty line that is skipped, and a host path. With --left a,
  // it supplies the left names in the order a, b, c.
  temp.put("C:\\lists\\left.txt", "C:\\v\\b_L.avi\r\n\r\n" + hostC() + "/v/c_L.avi\n");
  // Standard input lacks a final newline, yet c_R.avi is still read. The three right names pair in
  // order with the three left names.
  const auto result = convert(
      {"--left", "C:\\v\\a_L.avi", "--left-from", hostC() + "/lists/left.txt", "--right-from", "-"},
      "C:\\w\\a_R.avi\nC:\\w\\b_R.avi\nC:\\w\\c_R.avi");
  EXPECT_EQ(result.status, 0) << result.err;
  // Scripts are listed pair by pair: left, then right, for a, b and c.
  EXPECT_EQ(result.out, "C:\\v\\a_L.avs\nC:\\w\\a_R.avs\nC:\\v\\b_L.avs\nC:\\w\\b_R.avs\n"
                        "C:\\v\\c_L.avs\nC:\\w\\c_R.avs\n");
  EXPECT_EQ(temp.read("C:\\w\\c_R.avs"), crlf("AVISource(\"c_R.avi\")\n"));

  // Only one of the two lists may read standard input, and violating that is a usage error.
  const auto both = convert({"--left-from", "-", "--right-from", "-"}, "C:\\v\\a_L.avi\n");
  EXPECT_EQ(both.status, 2);
  EXPECT_EQ(both.err, "--left-from and --right-from cannot both read standard input\n");

  const auto missing = convert({"--left-from", hostC() + "/lists/none.txt"});
  EXPECT_EQ(missing.status, 1);
  // A list that cannot be opened is a run error (status 1), and the message names the path as it
  // was given.
  EXPECT_EQ(missing.err, "Cannot open file \"" + hostC() +
                             "/lists/none.txt\" of --left-from. No such file or directory\n");

  // Standard input that never ends (< /dev/zero) is read no further than a list may hold.
  const auto endless = convert({"--right-from", "-", "--left", "C:\\v\\a_L.avi"},
                               std::string((64u << 20) + 1, '\0'));
  // The input is (64u << 20) + 1 = 67108865 bytes, one more than the 67108864-byte limit in the
  // message, so the read stops there with status 1.
  EXPECT_EQ(endless.status, 1);
  EXPECT_EQ(endless.err, "Cannot read the names of --right-from from standard input. They are "
                         "more than 67108864 bytes, the most a list may hold here.\n");
  EXPECT_EQ(endless.out, "");
}

// The current folder is deleted under the program: a relative name cannot be found, and the
// run says so instead of ending by an exception; full names still work.
TEST_F(Cli, ADeletedWorkingFolderEndsWithAMessage) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows does not let the current folder of a running process be deleted.";
#else
  // The input sits at a fixed place under C:, so the full path still works once the current folder
  // is gone.
  temp.put("C:\\v\\a.avi");
  const auto settings = layout("[Input]\nFormat=3\n[Output]\nFormat=3\n");
  // The current folder is saved so it can be restored after both runs and before the checks, so
  // later tests never start in the deleted folder.
  const auto before = std::filesystem::current_path();
  const auto gone = temp.root() / "gone";
  std::filesystem::create_directory(gone);
  ASSERT_EQ(::chdir(gone.c_str()), 0);
  // The folder is empty, so it can be removed even while it is this process's current folder.
  std::filesystem::remove(gone);
  const auto relative = convert({"--settings", settings, "--left", "a.avi"});
  const auto full = convert({"--settings", settings, "--left", hostC() + "/v/a.avi"});
  std::filesystem::current_path(before);
  EXPECT_EQ(relative.status, 1);
  EXPECT_EQ(relative.err, "Cannot find \"a.avi\": the current folder is gone (No such file or "
                          "directory). Give the path in full or start from a folder that "
                          "exists.\n");
  // A full path needs no current folder, so this run succeeds with status 0.
  EXPECT_EQ(full.status, 0) << full.err;
  EXPECT_EQ(full.out, "C:\\v\\a.avs\n");
#endif
}

// The list of written files is the result of a run: when it cannot be written, the run is not
// a success, although every file is written.
TEST_F(Cli, AFailedWriteOfTheListEndsWithStatusOne) {
  temp.put("C:\\v\\a.avi");
  const auto settings = layout("[Input]\nFormat=3\n[Output]\nFormat=3\n");
  // runCli takes argc and argv, so the program name comes first as argv[0].
  std::vector<std::string> args{"quillmere-cli", "convert",       "--no-launch",
                                "--drive",       "C:=" + hostC(), "--settings",
                                settings,        "--left",        "C:\\v\\a.avi"};
  // Each argv entry points into a string of args, so args must outlive the runCli call.
  std::vector<char*> argv;
  for (auto& arg : args) {
    argv.push_back(arg.data());
  }
  std::istringstream in;
  std::ostream broken(nullptr); // every write fails
  std::ostringstream err;
  // Every file was written, but the listing failed, so the run reports status 1.
  EXPECT_EQ(runCli(static_cast<int>(argv.size()), argv.data(), in, broken, err), 1);
  EXPECT_EQ(err.str(), "Cannot write the list of written files to standard output.\n");
  // The script exists on disk even though the run did not succeed.
  EXPECT_EQ(temp.read("C:\\v\\a.avs"), crlf("AVISource(\"a.avi\")\n"));
}

// A stand-in for wine that prints a line and ends with the status QM_FAKE_WINE_STATUS.
void putFakeWine(const std::filesystem::path& bin) {
  std::filesystem::create_directories(bin);
  // The script echoes its first two arguments. A batch start passes "cmd /c", which the expected
  // log shows as "printed by wine cmd /c".
  std::ofstream(bin / "wine")
      << "#!/bin/sh\necho \"printed by wine $1 $2\"\nexit $QM_FAKE_WINE_STATUS\n";
  // owner_all makes the script executable, so it can be found and run from PATH.
  std::filesystem::permissions(bin / "wine", std::filesystem::perms::owner_all);
}

TEST_F(Cli, StartsPrintNothingOnTheOutputAndEndWithTheirOwnStatus) {
#ifdef _WIN32
  GTEST_SKIP() << "This starts Wine from Linux with a made-up Wine prefix; on Windows the shell "
                  "starts the file (the Windows smoke run of scripts/test-windows.sh).";
#endif
  temp.put("C:\\v\\a_L.avi");
  temp.put("C:\\v\\a_R.avi");
  // Where the batch file finds ffmpeg: the run checks that it is there before it writes.
  temp.put("C:\\ff\\ffmpeg.exe", "MZ");
  const auto settings = layout(
      "[File]\nffmpeg location=C:\\ff\\ffmpeg.exe\n[Output]\nMakeffmpeg=1\nExecute FFmpeg=1\n");
  const auto bin = temp.root() / "bin";
  putFakeWine(bin);
  // One Wine prefix knows drive C: as the run maps it, the other does not.
  const auto known = temp.root() / "known";
  std::filesystem::create_directories(known / "dosdevices");
  std::filesystem::create_directory_symlink(hostC(), known / "dosdevices" / "c:");
  // This prefix has an empty dosdevices folder, so no drive letter is linked in it.
  const auto unknown = temp.root() / "unknown";
  std::filesystem::create_directories(unknown / "dosdevices");

  // The files are listed even when the start fails, because writing comes before starting.
  const std::string written = "C:\\v\\a_L.avs\nC:\\v\\a_R.avs\nC:\\v\\a_L.bat\n";
  struct Case {
    std::string name;
    std::filesystem::path prefix;
    std::string path;
    std::string wineStatus;
    bool wait;
    int status;
    std::string err;
  };
  // An unwaited start reports 0 even when wine ends with 3, since the run does not see that end.
  // Waited, exit 3 gives status 5 and the log's end. A missing drive link or no wine on PATH makes
  // the start fail with status 4.
  const std::vector<Case> cases{
      {"Started", known, bin.string(), "0", true, 0, ""},
      {"FailedWhileWaited", known, bin.string(), "3", true, 5,
       "\"C:\\v\\a_L.bat\" ended with exit status 3. The end of its log "
       "\"C:\\v\\a_L.log\":\n  printed by wine cmd /c\n"},
      {"FailedUnwaited", known, bin.string(), "3", false, 0, ""},
      {"DriveUnknownToWine", unknown, bin.string(), "0", true, 4,
       "Cannot start \"C:\\v\\a_L.bat\". Wine does not know drive C: (mapped to \"" + hostC() +
           "\" for this run only). Add it to the Wine prefix as the link \"c:\" in its "
           "dosdevices folder, pointing to that folder, or start the file by hand.\n"},
      {"NoWine", known, (temp.root() / "empty").string(), "0", true, 4,
       "Cannot start \"C:\\v\\a_L.bat\". Wine is not installed: no program \"wine\" was found "
       "on the PATH. Install Wine (see \"Encoding on Linux\" in the README) or start the file by "
       "hand.\n"},
  };
  for (const Case& c : cases) {
    test::ScopedEnv prefix("WINEPREFIX", c.prefix.string());
    test::ScopedEnv path("PATH", c.path);
    test::ScopedEnv status("QM_FAKE_WINE_STATUS", c.wineStatus);
    std::vector<std::string> args{"convert",        "--settings", settings,        "--extension",
                                  ".mkv",           "--drive",    "C:=" + hostC(), "--left",
                                  "C:\\v\\a_L.avi", "--right",    "C:\\v\\a_R.avi"};
    if (c.wait) {
      args.push_back("--wait");
    }
    const auto result = run(args);
    EXPECT_EQ(result.status, c.status) << c.name << ": " << result.err;
    EXPECT_EQ(result.out, written) << c.name;
    EXPECT_EQ(result.err, c.err) << c.name;
    // The log is checked only where wine ran and was waited for. It holds wine's line, then a CRLF
    // and the "quillmere:" line with the exit status.
    if (c.wait && c.status != 4) {
      EXPECT_EQ(
          temp.read("C:\\v\\a_L.log"),
          "printed by wine cmd /c\n\r\nquillmere: \"C:\\v\\a_L.bat\" ended with exit status " +
              c.wineStatus + ".\r\n")
          << c.name;
    }
  }

  // The batch file names a right input on a drive that only this run maps.
  temp.put("D:\\w\\a_R.avi");
  // The known prefix links only c:, so drive D: below is unknown to it.
  test::ScopedEnv prefix("WINEPREFIX", known.string());
  test::ScopedEnv path("PATH", bin.string());
  const std::string hostD = (temp.root() / "d").string();
  const auto result =
      run({"convert", "--settings", settings, "--extension", ".mkv", "--drive", "C:=" + hostC(),
           "--drive", "D:=" + hostD, "--left", "C:\\v\\a_L.avi", "--right", "D:\\w\\a_R.avi"});
  // The files, including D:\w\a_R.avs, are written and listed before the start fails with status
  // 4.
  EXPECT_EQ(result.status, 4);
  EXPECT_EQ(result.out, "C:\\v\\a_L.avs\nD:\\w\\a_R.avs\nC:\\v\\a_L.bat\n");
  EXPECT_EQ(result.err,
            "Cannot start \"C:\\v\\a_L.bat\". Wine does not know drive D: (mapped to \"" + hostD +
                "\" for this run only). Add it to the Wine prefix as the link \"d:\" in "
                "its dosdevices folder, pointing to that folder, or start the file by "
                "hand.\n");
}

// With deinterlacing, the batch file reads what VirtualDub writes. On Windows this process
// starts it once VirtualDub has ended, so it waits for that before it ends, and says so; a start
// that fails then ends with status 4 like any failed start.
TEST_F(Cli, OnWindowsTheBatchFileStartsOnceVirtualDubHasEnded) {
#ifndef _WIN32
  // GTEST_SKIP ends the test here outside Windows. The rest of the body is compiled only on
  // Windows.
  GTEST_SKIP() << "Outside Windows a process of its own waits for VirtualDub, and this command "
                  "does not (WineStartInTurn.BatchFileAfterVirtualDubWithDeinterlacing of the "
                  "Wine test).";
#else
  // root is the temp folder as UTF-8, and Windows paths are built by appending backslash parts to
  // it.
  const std::string root = utf8Of(temp.root());
  for (const char* folder : {"\\v", "\\vd", "\\ff"}) {
    std::filesystem::create_directories(hostPathOf(root + folder));
  }
  for (const char* program : {"\\vd\\VirtualDub.exe", "\\ff\\ffmpeg.exe"}) {
    // The program named by QUILLMERE_STANDIN_ENCODER serves as both VirtualDub.exe and ffmpeg.exe.
    // It writes the start and end lines that the record file collects.
    std::filesystem::copy_file(QUILLMERE_STANDIN_ENCODER, hostPathOf(root + program));
  }
  for (const char* vcf : {"\\vd\\deint.vcf", "\\vd\\separate.vcf", "\\vd\\lr.vcf"}) {
    // All three .vcf files get the same one line. They only need to exist beside VirtualDub.exe.
    std::ofstream(hostPathOf(root + vcf), std::ios::binary) << "VirtualDub.audio.SetSource(1);\r\n";
  }
  std::ofstream(hostPathOf(root + "\\v\\a_L.avi")).put('x');
  std::ofstream(hostPathOf(root + "\\v\\a_R.avi")).put('x');
  const std::string settings = root + "\\test.lay";
  // Deinterlacing with both VirtualDub jobs and the batch file made and started, so the batch file
  // reads what VirtualDub writes.
  std::ofstream(hostPathOf(settings), std::ios::binary)
      << crlf("[Output]\nDeint=1\nDeintPhase=1\nMakeffmpeg=1\nExecute FFmpeg=1\nMakeVDJobs=1\n"
              "Execute VirtualDub=1\n[File]\nVCF deint=" +
              root + "\\vd\\deint.vcf\nVCF separate=" + root + "\\vd\\separate.vcf\nVCF LR=" +
              root + "\\vd\\lr.vcf\nffmpeg location=" + root + "\\ff\\ffmpeg.exe\n");
  const std::string record = root + "\\record.txt";
  // The record file collects lines that start with "start VirtualDub", "end VirtualDub", "start
  // a_" and "end a_". The checks below read their order.
  test::ScopedEnv recording("QM_STANDIN_RECORD", record);
  test::ScopedEnv seconds("QM_STANDIN_SECONDS", "1.5");
  const std::string batch = root + "\\v\\a_L.bat";
  const auto recordLines = [&] {
    std::ifstream in(hostPathOf(record));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
    }
    return lines;
  };
  // The position of the first line of the record that begins with `start`, -1 for none.
  const auto firstLine = [](const std::vector<std::string>& lines, const std::string& start) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // rfind(start, 0) == 0 is a prefix test: it matches only at position 0.
      if (lines[i].rfind(start, 0) == 0) {
        return static_cast<long>(i);
      }
    }
    return -1L;
  };
  // The exact line printed before waiting. The failed-start case requires it as the very start of
  // standard error.
  const std::string waiting = "Waiting for VirtualDub to end before starting \"" + batch + "\".\n";

  struct Case {
    const char* name;
    bool wait;
    bool removeBatchFile;
  };
  // The first case starts without waiting, the second adds --wait, and the third removes the batch
  // file while VirtualDub runs.
  for (const Case& c : {Case{"Unwaited", false, false}, Case{"Waited", true, false},
                        Case{"BatchFileGone", false, true}}) {
    SCOPED_TRACE(c.name);
    // The record is cleared per case, so lines from an earlier case cannot satisfy this one.
    std::filesystem::remove(hostPathOf(record));
    std::vector<std::string> args{
        "convert", "--settings",          settings,  "--extension",        ".mkv",
        "--left",  root + "\\v\\a_L.avi", "--right", root + "\\v\\a_R.avi"};
    if (c.wait) {
      args.push_back("--wait");
    }
    std::thread remover;
    if (c.removeBatchFile) {
      // Once VirtualDub runs, the batch file is gone before its turn comes.
      remover = std::thread([&] {
        // Polls up to 300 times at 20 ms, about 6 s, for VirtualDub to start, then removes the
        // batch file before its turn.
        for (int i = 0; i < 300 && firstLine(recordLines(), "start VirtualDub") == -1; ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::filesystem::remove(hostPathOf(batch));
      });
    }
    const auto result = run(args);
    // Only the third case started the thread. Joining it before the checks ensures the removal has
    // happened.
    if (remover.joinable()) {
      remover.join();
    }
    // The batch file is listed in every case, even the one where it is gone before its start.
    EXPECT_NE(result.out.find(batch + "\n"), std::string::npos) << result.out;
    // The command ended only once VirtualDub had.
    EXPECT_NE(firstLine(recordLines(), "end VirtualDub"), -1);
    if (c.removeBatchFile) {
      // The batch file's start fails with status 4 after the waiting line, like any failed start.
      EXPECT_EQ(result.status, 4);
      EXPECT_EQ(result.err.rfind(waiting + "Cannot start \"" + batch + "\". ", 0), 0u)
          << result.err;
      // No ffmpeg line starts, so the removed batch file never ran.
      EXPECT_EQ(firstLine(recordLines(), "start a_"), -1);
      continue;
    }
    EXPECT_EQ(result.status, 0) << result.err;
    // The waiting line must be all of standard error. On failure the output and the record are
    // printed to help.
    EXPECT_EQ(result.err, waiting) << result.out << ::testing::PrintToString(recordLines());
    // Unwaited, the batch file may still run: wait for the end of each of its ffmpeg calls.
    std::ifstream batchText(hostPathOf(batch));
    // Each line containing " -i " is one ffmpeg call, so the count of "end a_" lines to expect
    // equals this count.
    long calls = 0;
    for (std::string line; std::getline(batchText, line);) {
      calls += line.find(" -i ") != std::string::npos ? 1 : 0;
    }
    const auto ffmpegEnds = [&] {
      const auto lines = recordLines();
      return std::count_if(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.rfind("end a_", 0) == 0; });
    };
    // With --wait, every ffmpeg call has already ended when the command returns.
    if (c.wait) {
      // The batch file was one of the programs waited for.
      EXPECT_EQ(ffmpegEnds(), calls);
    }
    // Unwaited, the calls may still be running: poll up to 300 times at 100 ms, about 30 s, for
    // all of them to end.
    for (int i = 0; i < 300 && ffmpegEnds() < calls; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(ffmpegEnds(), calls);
    // The command interpreter still ends after its last line.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The record is read once more for the order checks, after the pause.
    const std::vector<std::string> lines = recordLines();
    const long virtualDubEnd = firstLine(lines, "end VirtualDub");
    // ffmpeg names its script without a folder: the batch file runs in the scripts' folder.
    const long ffmpegStart = firstLine(lines, "start a_");
    // Both lines must exist before their positions are compared, since -1 would compare as an
    // earlier line.
    ASSERT_NE(virtualDubEnd, -1) << ::testing::PrintToString(lines);
    ASSERT_NE(ffmpegStart, -1) << ::testing::PrintToString(lines);
    // VirtualDub ended before the first ffmpeg call started, so the batch file began only after
    // VirtualDub had ended.
    EXPECT_LT(virtualDubEnd, ffmpegStart) << ::testing::PrintToString(lines);
  }
#endif
}

} // namespace
} // namespace qm
