#include "clirun.h"
#include "model/conversionoptions.h"
#include "platform/nativetext.h"
#include "support/testsupport.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

// Whole runs of `quillmere-cli convert` on bad input: odd names, missing folders, read-only
// targets, broken settings and .vcf files. Each row says how the run ends and which files it
// writes; every row also checks that the run touched nothing else and left no temporary file.
namespace qm {
namespace {

// The most a whole run of a row may take on an idle machine. An optimised build takes a fraction
// of it; a build under AddressSanitizer runs several times slower and starts slower still, with
// every shared library it loads checked. On a busy machine each row is allowed more: see
// allowedSeconds.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_TEST_UNDER_ASAN
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(QM_TEST_UNDER_ASAN)
constexpr double kSecondsPerRun = 6.0;
#else
constexpr double kSecondsPerRun = 2.0;
#endif

namespace fs = std::filesystem;
using test::CliResult;
using test::crlf;
using test::TempDrives;

constexpr const char* kSettings = "C:\\cfg\\test.lay";
constexpr const char* kPresets = "C:\\cfg\\quillmere.prs";
#ifdef _WIN32

// Windows refuses to write over a read-only file whoever asks, so the run needs no other user.
CliResult runUnprivileged(const std::vector<std::string>& args, const fs::path&) {
  return test::runQuillmereCli(args);
}

// The rows whose input cannot be made on Windows, with the reason; what Windows does instead is
// checked by the platform tests named.
const std::map<std::string, std::string> kNotOnWindows{
    {"DeviceNameInputs", "Windows itself opens the device for that name, so no such input "
                         "exists (FileNames.RefusesTheNamesOfDevices checks the name)"},
    {"DeviceNameOfARealTitle", "Windows itself opens the device for that name, so no such input "
                               "exists (FileNames.RefusesTheNamesOfDevices checks the name)"},
    {"PipeAsVcf", "a folder on Windows holds no fifo (HostFiles.NeverReadsAWindowsDevice)"},
    {"PipeAsInput", "a folder on Windows holds no fifo (HostFiles.NeverReadsAWindowsDevice)"},
    {"PipeAsSettings", "a folder on Windows holds no fifo (HostFiles.NeverReadsAWindowsDevice)"},
    {"DeviceAsVcf", "a link to /dev/zero is Linux's (HostFiles.NeverReadsAWindowsDevice)"},
    {"DeviceAsList", "a link to /dev/zero is Linux's (HostFiles.NeverReadsAWindowsDevice)"},
    {"InputReachedThroughLinkedFolder",
     "a symbolic link needs a privilege on Windows (FileSet.AHardLinkIsTheSameFileOnWindows)"},
    {"ReadOnlyTargetFolder", "Windows ignores the read-only attribute of a folder; only an "
                             "access list, which a test cannot set under Wine, refuses files"},
    {"DoubleQuoteInInputName", "a Windows file name cannot hold a double quote, so no such "
                               "input exists (FileNames.RefusesNamesThatBreak... checks the name)"},
    {"LineBreakInInputName", "a Windows file name cannot hold a line break, so no such input "
                             "exists (FileNames.RefusesNamesThatBreak... checks the name)"},
    {"BackslashInHostFileName", "on Windows a backslash is the folder separator itself"},
    {"FolderNameEndingInABlank", "Windows drops a blank at the end of a name, so the folder "
                                 "cannot be made with it (FileNames.RefusesNamesThatBreak...)"},
    {"PathsOfSeveralHundredCharacters",
     "paths longer than 260 characters need the \\\\?\\ form, which this build does not use"},
    {"ScriptNameOver255Bytes",
     "paths longer than 260 characters need the \\\\?\\ form, which this build does not use"},
};

#else

constexpr uid_t kNobody = 65534;

void writeAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n <= 0) {
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

// Runs `args` in a child process that, when this one is root, first becomes the unprivileged
// user nobody, so that permission bits stop it as they stop any user; `root` is handed to
// nobody beforehand. The child sends the size of its standard output, that output and its
// standard error through a pipe, and exits with the run's status.
CliResult runUnprivileged(const std::vector<std::string>& args, const fs::path& root) {
  const bool asRoot = ::geteuid() == 0;
  if (asRoot) {
    ::lchown(root.c_str(), kNobody, kNobody);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      ::lchown(entry.path().c_str(), kNobody, kNobody);
    }
  }
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    return {-1, "", "pipe failed"};
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    if (asRoot &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      writeAll(pipeFds[1], "0\ncould not become nobody");
      ::_exit(126);
    }
    const CliResult result = test::runQuillmereCli(args);
    writeAll(pipeFds[1], std::to_string(result.out.size()) + "\n" + result.out + result.err);
    ::_exit(result.status);
  }
  ::close(pipeFds[1]);
  if (pid < 0) {
    ::close(pipeFds[0]);
    return {-1, "", "fork failed"};
  }
  std::string message;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    message.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  CliResult result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -WTERMSIG(wstatus);
  const auto newline = message.find('\n');
  if (newline == std::string::npos) {
    result.err = "the child sent nothing";
    return result;
  }
  const auto outSize = std::stoul(message.substr(0, newline));
  result.out = message.substr(newline + 1, outSize);
  result.err = message.substr(newline + 1 + outSize);
  return result;
}

#endif

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    result.push_back(line);
  }
  return result;
}

// The settings and the command line of one run; the options --settings and --presets are added.
struct Invocation {
  std::string settings; // the bytes of kSettings
  std::vector<std::string> args;
  bool unprivileged = false;
  std::string settingsFile = kSettings; // what --settings names
};

struct Row {
  const char* name;
  std::function<Invocation(TempDrives&)> prepare;
  int status;
  std::string err;                  // the whole of standard error; <root> is the temporary folder
  std::vector<std::string> written; // the whole of standard output, in order
  // Exact texts (LF line ends) of some of the written files.
  std::vector<std::pair<std::string, std::string>> texts = {};
  std::function<void(TempDrives&)> check = nullptr;

  friend void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }
};

std::string repeat(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) {
    result += text;
  }
  return result;
}

std::string everyByte() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) {
    bytes += static_cast<char>(b);
  }
  return bytes;
}

// A pair of existing inputs, given as Windows paths.
std::vector<std::string> pairOf(TempDrives& temp, const std::string& left,
                                const std::string& right) {
  temp.put(left);
  temp.put(right);
  return {"--left", left, "--right", right};
}

// A run of one pair whose left input comes from the list `list` (a Windows path of `temp`) and
// whose right input is C:\v\a_R.avi.
Invocation leftFromList(TempDrives& temp, const std::string& list) {
  temp.put("C:\\v\\a_R.avi");
  return Invocation{"", {"--left-from", utf8Of(temp.host(list)), "--right", "C:\\v\\a_R.avi"}};
}

// Job lists on, with the three .vcf settings naming `separate` and, for the two other
// settings, C:\vd\other.vcf (which exists). The prefix keeps VirtualDub's outputs off the inputs.
std::string jobSettings(TempDrives& temp, const std::string& separate) {
  temp.put("C:\\vd\\other.vcf", crlf("VirtualDub.audio.SetMode(0);\n"));
  return crlf("[Output]\nMakeVDJobs=1\n[File]\nPrefix=o_\nVCF separate=" + separate +
              "\nVCF deint=C:\\vd\\other.vcf\nVCF LR=C:\\vd\\other.vcf\n");
}

// Both hand-offs on: the batch file and the job list (as jobSettings).
std::string bothHandoffs(TempDrives& temp) {
  temp.put("C:\\vd\\other.vcf", crlf("VirtualDub.audio.SetMode(0);\n"));
  return crlf("[Output]\nMakeVDJobs=1\nMakeffmpeg=1\n[File]\nPrefix=o_\nVCF separate="
              "C:\\vd\\other.vcf\nVCF deint=C:\\vd\\other.vcf\nVCF LR=C:\\vd\\other.vcf\n");
}

// The lines each job of the job list copies from its .vcf file: those between its Open line
// and the subset line that follows them.
std::vector<std::vector<std::string>> copiedVcfLines(const std::string& jobList) {
  std::vector<std::vector<std::string>> jobs;
  bool inJob = false;
  for (std::string line : lines(jobList)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (line.rfind("VirtualDub.Open(", 0) == 0) {
      jobs.emplace_back();
      inJob = true;
    } else if (line == "VirtualDub.subset.Delete();") {
      inJob = false;
    } else if (inJob) {
      jobs.back().push_back(line);
    }
  }
  return jobs;
}

// Every index key a layout stores (radio groups and combo boxes), all set to `value`.
std::string everyIndexKey(int value) {
  const std::string v = std::to_string(value);
  return crlf("[Input]\nFormat=" + v + "\nImport Options=" + v +
              "\n[Frames]\nProgressive Frame Rates=" + v + "\nPitch=" + v + "\nRepeat=" + v +
              "\nBlend=" + v + "\nBlendNumber=" + v + "\n[Output]\nFormat=" + v +
              "\nColourMatch=" + v + "\nColour=" + v + "\nCodec=" + v + "\n");
}

// The head of the warnings about the values of the settings file that are read otherwise.
const std::string kSettingsWarning =
    "Warning: \"C:\\cfg\\test.lay\" (<host C:\\cfg\\test.lay>) holds values that are read "
    "otherwise:\n";

// The warnings about the keys of everyIndexKey(`value`), in the order of the file, each read as
// the matching text of `readAs`.
std::string indexWarnings(const std::string& value, const std::vector<std::string>& readAs) {
  const struct {
    const char* key;
    const char* range;
  } keys[] = {{"[Input] Format", "outside 0 to 3"},
              {"[Input] Import Options", "outside 0 to 2"},
              {"[Frames] Progressive Frame Rates", "outside 0 to 9"},
              {"[Frames] Pitch", "outside 0 to 1"},
              {"[Frames] Repeat", "outside 0 to 8"},
              {"[Frames] Blend", "outside 0 to 2"},
              {"[Frames] BlendNumber", "outside 0 to 6"},
              {"[Output] Format", "outside 0 to 3"},
              {"[Output] ColourMatch", "outside 0 to 2"},
              {"[Output] Colour", "outside 0 to 4"},
              {"[Output] Codec", "outside 0 to 0"}};
  std::string text;
  for (std::size_t i = 0; i < readAs.size(); ++i) {
    text += std::string("  ") + keys[i].key + "=" + value + " is " + keys[i].range +
            "; it is read as " + readAs[i] + ".\n";
  }
  return text;
}

const std::string kSpecialFolder = "C:\\in %&^()!; \xC3\xA9";
const std::string kSpecialName = "clip %1 & ^ (a) ! ; \xC3\xA9";
// Two folder chains of well over 300 characters each, side by side below C:\deep.
const std::string kLongA = "C:\\deep" + repeat("\\a folder name of some forty characters___", 8);
const std::string kLongB = "C:\\deep" + repeat("\\b folder name of some forty characters___", 8);
const std::string kBackToDeep = repeat("..\\", 8);
// With "_L.avi" a file name of 250 bytes.
const std::string k244 = std::string(244, 'n');
// With "Deshake Part 2=" a line of 100,000 characters.
const std::string kLongLine = "|" + std::string(100000 - 17, 'x') + "\"";
const std::string kVcfLine = "VirtualDub.video.filters.instance[0].Config(";

std::string vcfOf(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += kVcfLine + std::to_string(i) + ");\r\n";
  }
  return text;
}

// `a_L.avs`, a script of the user's, chosen as the right input through `spelling`, beside
// a_L.avi, whose left script would be C:\v\a_L.avs.
Invocation inputBySpelling(TempDrives& temp, const std::string& spelling,
                           std::vector<std::string> extra = {}) {
  temp.put("C:\\v\\a_L.avi");
  temp.put("C:\\v\\a_L.avs", "# the user's script\r\n");
  extra.insert(extra.end(), {"--left", "C:\\v\\a_L.avi", "--right", spelling});
  return Invocation{"", extra};
}

const std::string kInputDestroyed =
    "Cannot create file \"C:\\v\\a_L.avs\". It is one of the chosen "
    "input files, and writing it would destroy it.\n";

std::string refusedName(const std::string& shown, const std::string& holds) {
  return "Cannot use the file name \"" + shown + "\": it holds " + holds +
         " Rename the file or choose another name.\n";
}

const std::string kQuoteBreaks =
    "a double quote (\"), which would end the name early in the lines that name the file "
    "(scripts, the batch file and job lists) and let the rest of the name be read as commands.";
const std::string kWindowsDrops =
    "which Windows drops when it opens the file, so Windows would read another file.";

const Row kRows[] = {
    // Names: the scripts name their inputs as they are; only the batch file doubles "%", and it
    // holds them in the command interpreter's code page (437 for the tests' locale).
    {"SpecialCharactersInNames",
     [](TempDrives& temp) {
       temp.put(kSpecialFolder + "\\" + kSpecialName + "_L.avi");
       temp.put(kSpecialFolder + "\\r\\" + kSpecialName + "_R.avi");
       const std::string hostLeft =
           utf8Of(temp.root() / "c") + "/in %&^()!; \xC3\xA9/" + kSpecialName + "_L.avi";
       return Invocation{crlf("[Output]\nFormat=1\nMakeffmpeg=1\n"),
                         {"--ffmpeg-params", "-c:v utvideo", "--extension", ".avi", "--left",
                          hostLeft, "--right", kSpecialFolder + "\\r\\" + kSpecialName + "_R.avi"}};
     },
     0,
     "",
     {kSpecialFolder + "\\" + kSpecialName + "_LR.avs",
      kSpecialFolder + "\\" + kSpecialName + "_LR.bat"},
     {{kSpecialFolder + "\\" + kSpecialName + "_LR.avs",
       // The script in the ANSI code page of "C" (1252), the batch file in its OEM one (437).
       "AVISource(\"clip %1 & ^ (a) ! ; \xE9_L.avi\")\na=last\nAVISource(\"r\\clip %1 & ^ (a) ! ; "
       "\xE9_R.avi\")\nb=last\nStackHorizontal(a,b)\n"},
      {kSpecialFolder + "\\" + kSpecialName + "_LR.bat",
       "@echo off\nREM Exact versions avisynth 2.5.8 and ffmpeg version 2.5.2 32-bit are "
       "required!\n\"ffmpeg.exe\" -i \"clip %%1 & ^ (a) ! ; \x82_LR.avs\" -c:v utvideo "
       "\"clip %%1 & ^ (a) ! ; \x82_LR.avi\"\n"}}},
    {"NameTheBatchFileCannotHold",
     [](TempDrives& temp) {
       temp.put("C:\\v\\\xE6\x97\xA5_L.avi");
       temp.put("C:\\v\\\xE6\x97\xA5_R.avi");
       return Invocation{
           crlf("[Output]\nFormat=1\nMakeffmpeg=1\n"),
           {"--left", "C:\\v\\\xE6\x97\xA5_L.avi", "--right", "C:\\v\\\xE6\x97\xA5_R.avi"}};
     },
     1,
     "The name of \"C:\\v\\\xE6\x97\xA5_L.avi\" cannot go into the ffmpeg batch file: the command "
     "interpreter reads the batch file in code page 437, which cannot express every character of "
     "it. Rename the file or turn off \"Make ffmpeg *.bat file\".\n",
     {},
     {}},
    {"PathsOfSeveralHundredCharacters",
     [](TempDrives& temp) {
       return Invocation{crlf("[Output]\nFormat=1\n"),
                         pairOf(temp, kLongA + "\\x_L.avi", kLongB + "\\x_R.avi")};
     },
     0,
     "",
     {kLongA + "\\x_LR.avs"},
     {{kLongA + "\\x_LR.avs", "AVISource(\"x_L.avi\")\na=last\nAVISource(\"" + kBackToDeep +
                                  repeat("b folder name of some forty characters___\\", 8) +
                                  "x_R.avi\")\nb=last\nStackHorizontal(a,b)\n"}}},
    // A script beside a 250-byte input name has a 250-byte name; its temporary must fit too.
    {"FileNameOf250Bytes",
     [](TempDrives& temp) {
       return Invocation{"",
                         pairOf(temp, "C:\\v\\" + k244 + "_L.avi", "C:\\v\\" + k244 + "_R.avi")};
     },
     0,
     "",
     {"C:\\v\\" + k244 + "_L.avs", "C:\\v\\" + k244 + "_R.avs"},
     {{"C:\\v\\" + k244 + "_R.avs", "AVISource(\"" + k244 + "_R.avi\")\n"}}},
    {"ScriptNameOver255Bytes",
     [](TempDrives& temp) {
       return Invocation{crlf("[File]\nPrefix=prefix_\n"),
                         pairOf(temp, "C:\\v\\" + k244 + "_L.avi", "C:\\v\\" + k244 + "_R.avi")};
     },
     1,
     "Cannot create file \"C:\\v\\prefix_" + k244 +
         "_L.avs\". Its name is 257 bytes long, and a name holds at most 255. Nothing was "
         "written.\n",
     {}},

    // Folders that are not there: what was written before stays whole, nothing follows.
    {"InputInMissingFolder",
     [](TempDrives& temp) {
       temp.put("C:\\v\\a_L.avi");
       return Invocation{"", {"--left", "C:\\v\\a_L.avi", "--right", "C:\\gone\\a_R.avi"}};
     },
     1,
     "--right: Cannot open file \"C:\\gone\\a_R.avi\" (<host C:\\gone\\a_R.avi>). No such file "
     "or directory\n",
     {}},
    {"PrefixNamingMissingFolder",
     [](TempDrives& temp) {
       return Invocation{crlf("[File]\nPrefix=out\\\n"),
                         pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi")};
     },
     1,
     "Cannot create file \"C:\\v\\out\\a_L.avs\". No such file or directory\n",
     {}},

    // Read-only targets.
    {"ReadOnlyTargetFile",
     [](TempDrives& temp) {
       temp.put("C:\\v\\a_R.avs", crlf("old\n"));
       fs::permissions(temp.host("C:\\v\\a_R.avs"), fs::perms(0444));
       return Invocation{"", pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi")};
     },
     1,
     "Cannot create file \"C:\\v\\a_R.avs\". Permission denied\n",
     {"C:\\v\\a_L.avs"},
     {{"C:\\v\\a_L.avs", "AVISource(\"a_L.avi\")\n"}}},
    {"ReadOnlyTargetFolder",
     [](TempDrives& temp) {
       auto args = pairOf(temp, "C:\\v\\a_L.avi", "C:\\ro\\a_R.avi");
       fs::permissions(temp.host("C:\\ro"), fs::perms(0555));
       return Invocation{"", args, true};
     },
     1,
     "Cannot create file \"C:\\ro\\a_R.avs\". Permission denied\n",
     {"C:\\v\\a_L.avs"},
     {{"C:\\v\\a_L.avs", "AVISource(\"a_L.avi\")\n"}}},

    // Settings files.
    {"SettingsOfEveryByteValue",
     [](TempDrives& temp) {
       return Invocation{everyByte() + "\r\n[Output]\r\nFormat=1\r\n" + everyByte(),
                         pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi")};
     },
     0,
     kSettingsWarning + "  [Output] " + everyByte().substr(0x0E, '=' - 0x0E) +
         " is not a key Quillmere reads; it is ignored.\n",
     {"C:\\v\\a_LR.avs"},
     {{"C:\\v\\a_LR.avs",
       "AVISource(\"a_L.avi\")\na=last\nAVISource(\"a_R.avi\")\nb=last\nStackHorizontal(a,b)\n"}}},
    // No file name can hold a NUL byte: the host would cut the name there.
    {"PrefixHoldingANulByte",
     [](TempDrives& temp) {
       return Invocation{std::string("[File]\r\nPrefix=x\0y\r\n", 21),
                         pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi")};
     },
     1,
     "The file prefix holds a NUL character, which no file name can hold.\n",
     {}},
    {"SettingsOfTenMegabytes",
     [](TempDrives& temp) {
       const std::string filler = "; " + std::string(96, '-') + "\r\n";
       return Invocation{"[Pad]\r\n" + repeat(filler, 10 * 1024 * 1024 / 100) +
                             "[Output]\r\nFormat=2\r\n",
                         pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi")};
     },
     0,
     "",
     {"C:\\v\\a_OU.avs"},
     {{"C:\\v\\a_OU.avs",
       "AVISource(\"a_L.avi\")\na=last\nAVISource(\"a_R.avi\")\nb=last\nStackVertical(a,b)\n"}}},
    {"RepeatedKeysFirstWins",
     [](TempDrives& temp) {
       return Invocation{crlf("[Output]\nFormat=1\nformat=2\n[File]\nPrefix=first_\n"
                              "Prefix=second_\n[FILE]\nPrefix=third_\n[Output]\nFormat=3\n"),
                         pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi")};
     },
     0,
     "",
     {"C:\\v\\first_a_LR.avs"},
     {{"C:\\v\\first_a_LR.avs",
       "AVISource(\"a_L.avi\")\na=last\nAVISource(\"a_R.avi\")\nb=last\nStackHorizontal(a,b)\n"}}},
    // The line "Deshake Part 2=..." is 100,000 characters long; the pass scripts carry it whole.
    {"LineOf100000Characters",
     [](TempDrives& temp) {
       temp.put("C:\\v\\a.avi");
       return Invocation{crlf("[Input]\nFormat=3\nDeshaker=1\n[Output]\nFormat=3\n[File]\n"
                              "Deshake Part 2=" +
                              kLongLine + "\n"),
                         {"--left", "C:\\v\\a.avi"}};
     },
     0,
     "",
     {"C:\\v\\Deshake_1_a.avs", "C:\\v\\Deshake_2_a.avs"},
     {{"C:\\v\\Deshake_2_a.avs",
       "AVISource(\"a.avi\")\nConvertToRGB32\nLoadVirtualDubPlugin (\" \", \"deshaker\", "
       "preroll=0)\ndeshaker(" +
           std::string(ConversionOptions::kDefaultDeshakePart1b) + "C:\\v\\Deshaker_a.log" +
           kLongLine + ")\n"}}},

    // .vcf files copied into the job list.
    {"EmptyVcf",
     [](TempDrives& temp) {
       temp.put("C:\\vd\\empty.vcf");
       return Invocation{jobSettings(temp, "C:\\vd\\empty.vcf"),
                         pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi")};
     },
     0,
     "",
     {"C:\\v\\o_a_L.avs", "C:\\v\\o_a_R.avs", "C:\\vd\\VirtualDub.jobs"},
     {{"C:\\v\\o_a_R.avs", "AVISource(\"a_R.avi\")\n"}},
     [](TempDrives& temp) {
       EXPECT_EQ(copiedVcfLines(temp.read("C:\\vd\\VirtualDub.jobs")),
                 (std::vector<std::vector<std::string>>{{}, {}}));
     }},
    {"MissingVcf",
     [](TempDrives& temp) {
       return Invocation{jobSettings(temp, "C:\\vd\\missing.vcf"),
                         pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi")};
     },
     1,
     "Cannot open file \"C:\\vd\\missing.vcf\". No such file or directory\n",
     {}},
    {"VcfOf50000Lines",
     [](TempDrives& temp) {
       temp.put("C:\\vd\\big.vcf", vcfOf(50000));
       return Invocation{jobSettings(temp, "C:\\vd\\big.vcf"),
                         pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi")};
     },
     0,
     "",
     {"C:\\v\\o_a_L.avs", "C:\\v\\o_a_R.avs", "C:\\vd\\VirtualDub.jobs"},
     {{"C:\\v\\o_a_L.avs", "AVISource(\"a_L.avi\")\n"}},
     [](TempDrives& temp) {
       std::vector<std::string> vcf;
       for (const auto& line : lines(vcfOf(50000))) {
         vcf.push_back(line.substr(0, line.size() - 1));
       }
       const auto jobs = copiedVcfLines(temp.read("C:\\vd\\VirtualDub.jobs"));
       ASSERT_EQ(jobs.size(), 2u);
       for (const auto& job : jobs) {
         // Not EXPECT_EQ: a failure would print both lists of 50,000 lines.
         EXPECT_TRUE(job == vcf) << job.size() << " lines copied";
       }
     }},

    // Pictures: the number of the sequence comes from the file name.
    {"PictureNameWithoutDigit",
     [](TempDrives& temp) {
       temp.put("C:\\pics\\shot.png");
       return Invocation{crlf("[Input]\nFormat=3\nImport Options=2\n[Output]\nFormat=3\n"),
                         {"--left", "C:\\pics\\shot.png"}};
     },
     1,
     "Cannot read the picture number of \"C:\\pics\\shot.png\": '' is not a valid integer value\n",
     {}},

    // Index keys outside their lists: -5 selects nothing, which the run refuses; 99 selects
    // the last item of each radio group and nothing in each combo box.
    {"IndexKeysBelowTheirLists",
     [](TempDrives& temp) {
       return Invocation{everyIndexKey(-5), pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi")};
     },
     1,
     kSettingsWarning +
         indexWarnings("-5", {"-1 (no item)", "-1 (no item)", "-1 (no item)", "-1 (no item)",
                              "-1 (no item)", "-1 (no item)", "-1 (no item)", "-1 (no item)",
                              "-1 (no item)", "-1 (no item)", "-1 (no preset)"}) +
         "'-1' is not an item of \"Input Format\".\n",
     {}},
    // BlendNumber past its list selects no item: time-lapse then merges nothing.
    {"IndexKeysAboveTheirLists",
     [](TempDrives& temp) {
       temp.put("C:\\v\\pic001.png");
       return Invocation{everyIndexKey(99), {"--left", "C:\\v\\pic001.png"}};
     },
     0,
     kSettingsWarning +
         indexWarnings("99", {"3 (Mono)", "2 (Pictures)", "9 (User defined)", "1 (Change pitch)",
                              "8 (1/4 frames)", "2 (Time-lapse from video)", "-1 (no item)",
                              "3 (Mono)", "2 (Right)", "-1 (no item)", "-1 (no preset)"}),
     {"C:\\v\\pic001.avs", "C:\\v\\Hist_pic001.avs"},
     {{"C:\\v\\pic001.avs", R"(ImageSource("C:\v\pic%03d.png", 1 , 1 , 25)
colourlike("Hist_pic001.txt", "Hist_pic001.txt")
fr = FrameRate()
fn = FrameCount()
AssumeFPS(fr)
Trim(1, fn)
Frn=FrameRateNumerator()
Frd=FrameRateDenominator()
SelectEvery(4,0)
AssumeFPS(30000, 1001, true)
)"}}},
    // Another spelling of an input's path reaches the same file.
    {"InputReachedThroughDotFolder",
     [](TempDrives& temp) { return inputBySpelling(temp, "C:\\v\\.\\a_L.avs"); },
     1,
     kInputDestroyed,
     {}},
    {"InputReachedThroughDoubleBackslash",
     [](TempDrives& temp) { return inputBySpelling(temp, "C:\\v\\\\a_L.avs"); },
     1,
     kInputDestroyed,
     {}},
    {"InputReachedThroughLinkedFolder",
     [](TempDrives& temp) {
       fs::create_directories(temp.root() / "c");
       fs::create_directory_symlink("v", temp.root() / "c" / "link");
       return inputBySpelling(temp, "C:\\link\\a_L.avs");
     },
     1,
     kInputDestroyed,
     {}},
    {"InputReachedThroughAnotherDrive",
     [](TempDrives& temp) {
       return inputBySpelling(temp, "D:\\a_L.avs",
                              {"--drive", "D:=" + (temp.root() / "c" / "v").string()});
     },
     1,
     kInputDestroyed,
     {}},
    {"InputReachedThroughHostPath",
     [](TempDrives& temp) {
       return inputBySpelling(temp, (temp.root() / "c" / "v" / "." / "a_L.avs").string());
     },
     1,
     kInputDestroyed,
     {}},
    // A .vcf file is read for the job list and must not be replaced by it.
    {"VcfThatIsTheJobList",
     [](TempDrives& temp) {
       temp.put("C:\\vd\\VirtualDub.jobs", vcfOf(1));
       return Invocation{jobSettings(temp, "C:\\vd\\VirtualDub.jobs"),
                         pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi")};
     },
     1,
     "Cannot create file \"C:\\vd\\VirtualDub.jobs\". This run reads that file "
     "(\"C:\\vd\\VirtualDub.jobs\"), and writing it would destroy it.\n",
     {}},

    {"SettingsFileNamedLikeAScript",
     [](TempDrives& temp) {
       temp.put("C:\\v\\a_L.avs", crlf("[Output]\nFormat=0\n"));
       Invocation invocation{"", pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi")};
       invocation.settingsFile = "C:\\v\\a_L.avs";
       return invocation;
     },
     1,
     "Cannot create file \"C:\\v\\a_L.avs\". This run reads that file (\"C:\\v\\a_L.avs\"), "
     "and writing it would destroy it.\n",
     {}},

    // Names that would change the meaning of the lines they are written into.
    {"DoubleQuoteInInputName",
     [](TempDrives& temp) {
       return Invocation{crlf("[Output]\nMakeffmpeg=1\n"),
                         pairOf(temp, "C:\\v\\x\" & calc & \"_L.avi", "C:\\v\\x_R.avi")};
     },
     1,
     refusedName("C:\\v\\x\" & calc & \"_L.avi", kQuoteBreaks),
     {}},
    {"LineBreakInInputName",
     [](TempDrives& temp) {
       return Invocation{crlf("[Output]\nMakeffmpeg=1\n"),
                         pairOf(temp, "C:\\v\\x\r\ncalc_L.avi", "C:\\v\\x_R.avi")};
     },
     1,
     refusedName("C:\\v\\x<CR><LF>calc_L.avi",
                 "a line break <CR>, which would break the lines that name the file (scripts, "
                 "the batch file and job lists) apart."),
     {}},
    {"DoubleQuoteInFilePrefix",
     [](TempDrives& temp) {
       return Invocation{crlf("[File]\nPrefix=\" & calc & \"\n"),
                         pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi")};
     },
     1,
     refusedName("C:\\v\\\" & calc & \"a_L.avs", kQuoteBreaks),
     {}},
    {"DoubleQuoteInDeshakerPluginName",
     [](TempDrives& temp) {
       temp.put("C:\\v\\a.avi");
       return Invocation{crlf("[Input]\nFormat=3\nDeshaker=1\nDeshaker Dir=C:\\vd\\x\")+"
                              "calc\n[Output]\nFormat=3\n"),
                         {"--left", "C:\\v\\a.avi"}};
     },
     1,
     refusedName("C:\\vd\\x\")+calc", kQuoteBreaks),
     {}},
    {"LineBreakInFfmpegParameters",
     [](TempDrives& temp) {
       auto args = pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi");
       args.insert(args.end(), {"--ffmpeg-params", "-c:v utvideo\r\ncalc"});
       return Invocation{crlf("[Output]\nMakeffmpeg=1\n"), args};
     },
     1,
     "The ffmpeg parameters \"-c:v utvideo<CR><LF>calc\" hold a line break (<CR>), which would "
     "add lines of their own to the batch file. Write them on one line.\n",
     {}},
    {"LineBreakInExtension",
     [](TempDrives& temp) {
       auto args = pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi");
       args.insert(args.end(), {"--extension", ".avi\ncalc"});
       return Invocation{crlf("[Output]\nMakeffmpeg=1\n"), args};
     },
     1,
     "The video extension \".avi<LF>calc\" holds a line break (<LF>), which would break the "
     "lines of the batch file apart. Choose it again.\n",
     {}},
    {"DoubleQuoteInFfmpegLocation",
     [](TempDrives& temp) {
       return Invocation{
           crlf("[Output]\nMakeffmpeg=1\n[File]\nffmpeg location=C:\\ff\\a\" & calc & "
                "\"\\ffmpeg.exe\n"),
           pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi")};
     },
     1,
     "The location of ffmpeg \"C:\\ff\\a\" & calc & \"\\ffmpeg.exe\" holds a double quote (\"), "
     "which would end the name early in the lines of the batch file. Choose it again.\n",
     {}},
    {"BatchFileLineLongerThanTheInterpreterReads",
     [](TempDrives& temp) {
       auto args = pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi");
       args.insert(args.end(), {"--ffmpeg-params", std::string(8154, 'x'), "--extension", ".mp4"});
       return Invocation{crlf("[Output]\nMakeffmpeg=1\nFormat=1\n"), args};
     },
     1,
     "A line of the batch file \"C:\\v\\a_LR.bat\" would be 8192 characters long, and the "
     "command interpreter reads at most 8191. Shorten the ffmpeg parameters, the location of "
     "ffmpeg or the names of the files.\n",
     {}},
    {"BatchFileLineOfExactlyTheLimit",
     [](TempDrives& temp) {
       auto args = pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi");
       args.insert(args.end(), {"--ffmpeg-params", std::string(8153, 'x'), "--extension", ".mp4"});
       return Invocation{crlf("[Output]\nMakeffmpeg=1\nFormat=1\n"), args};
     },
     0,
     "",
     {"C:\\v\\a_LR.avs", "C:\\v\\a_LR.bat"}},

    // Names Windows reads otherwise than the host.
    // The file lies outside the drives the check of untouched files walks, as their walk would
    // take its name for a folder too.
    {"BackslashInHostFileName",
     [](TempDrives& temp) {
       temp.put("C:\\v\\a_R.avi");
       fs::create_directories(temp.root() / "e");
       std::ofstream(temp.root() / "e" / "sub\\b_L.avi").put('x');
       return Invocation{"",
                         {"--drive", "E:=" + (temp.root() / "e").string(), "--left",
                          (temp.root() / "e" / "sub\\b_L.avi").string(), "--right",
                          "C:\\v\\a_R.avi"}};
     },
     1,
     "Cannot use the file name \"<root>/e/sub\\b_L.avi\": it holds the character \\ in the "
     "name \"sub\\b_L.avi\", which Windows does not allow in a file name, so Windows would read "
     "another file. Rename the file or choose another name.\n",
     {}},
    {"NameEndingInADot",
     [](TempDrives& temp) {
       return Invocation{"", pairOf(temp, "C:\\v\\a_L.avi.", "C:\\v\\a_R.avi")};
     },
     1,
     refusedName("C:\\v\\a_L.avi.", "the name \"a_L.avi.\" ending in a dot, " + kWindowsDrops),
     {}},
    {"FolderNameEndingInABlank",
     [](TempDrives& temp) {
       return Invocation{"", pairOf(temp, "C:\\v \\a_L.avi", "C:\\v \\a_R.avi")};
     },
     1,
     refusedName("C:\\v \\a_L.avi", "the name \"v \" ending in a blank, " + kWindowsDrops),
     {}},

    // Reads that would wait for ever or never end.
    {"PipeAsVcf",
     [](TempDrives& temp) {
       const auto settings = jobSettings(temp, "C:\\vd\\pipe.vcf");
#ifndef _WIN32
       ::mkfifo(temp.host("C:\\vd\\pipe.vcf").c_str(), 0600);
#endif
       return Invocation{settings, pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi")};
     },
     1,
     "Cannot open file \"C:\\vd\\pipe.vcf\". It is a pipe, not a file: reading it could wait "
     "for ever.\n",
     {}},
    {"DeviceAsVcf",
     [](TempDrives& temp) {
       const auto settings = jobSettings(temp, "C:\\vd\\zero.vcf");
#ifndef _WIN32
       fs::create_symlink("/dev/zero", temp.host("C:\\vd\\zero.vcf"));
#endif
       return Invocation{settings, pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi")};
     },
     1,
     "Cannot open file \"C:\\vd\\zero.vcf\". It is a device, not a file: reading it might "
     "never end.\n",
     {}},
    {"VcfOverTheLimit",
     [](TempDrives& temp) {
       temp.put("C:\\vd\\huge.vcf", std::string((4u << 20) + 1, ';'));
       return Invocation{jobSettings(temp, "C:\\vd\\huge.vcf"),
                         pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi")};
     },
     1,
     "Cannot open file \"C:\\vd\\huge.vcf\". It is larger than 4194304 bytes, the most a file "
     "of this kind may hold here.\n",
     {}},
    {"PipeAsInput",
     [](TempDrives& temp) {
       temp.put("C:\\v\\a_L.avi");
#ifndef _WIN32
       ::mkfifo(temp.host("C:\\v\\a_R.avi").c_str(), 0600);
#endif
       return Invocation{"", {"--left", "C:\\v\\a_L.avi", "--right", "C:\\v\\a_R.avi"}};
     },
     1,
     "--right: Cannot open file \"C:\\v\\a_R.avi\". It is a pipe, not a file: reading it could "
     "wait for "
     "ever.\n",
     {}},
    {"FolderAsSettings",
     [](TempDrives& temp) {
       temp.makeFolder("C:\\cfg\\folder.lay");
       Invocation invocation{"", pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi")};
       invocation.settingsFile = "C:\\cfg\\folder.lay";
       return invocation;
     },
     1,
     "--settings: Cannot open file \"C:\\cfg\\folder.lay\". Is a directory\n",
     {}},
    {"PipeAsSettings",
     [](TempDrives& temp) {
       temp.makeFolder("C:\\cfg");
#ifndef _WIN32
       ::mkfifo(temp.host("C:\\cfg\\pipe.lay").c_str(), 0600);
#endif
       Invocation invocation{"", pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi")};
       invocation.settingsFile = "C:\\cfg\\pipe.lay";
       return invocation;
     },
     1,
     "--settings: Cannot open file \"C:\\cfg\\pipe.lay\". It is a pipe, not a file: reading it "
     "could wait "
     "for ever.\n",
     {}},

    // Lists of input files: a regular file or a pipe, within their limit.
    {"DeviceAsList",
     [](TempDrives& temp) {
       temp.makeFolder("C:\\lists");
#ifndef _WIN32
       fs::create_symlink("/dev/zero", temp.host("C:\\lists\\zero.txt"));
#endif
       return leftFromList(temp, "C:\\lists\\zero.txt");
     },
     1,
     "Cannot open file \"<host C:\\lists\\zero.txt>\" of --left-from. It is a device, not a "
     "file: reading it might never end.\n",
     {}},
    {"ListOverTheLimit",
     [](TempDrives& temp) {
       temp.put("C:\\lists\\huge.txt");
       fs::resize_file(temp.host("C:\\lists\\huge.txt"), (64u << 20) + 1);
       return leftFromList(temp, "C:\\lists\\huge.txt");
     },
     1,
     "Cannot open file \"<host C:\\lists\\huge.txt>\" of --left-from. It is larger than "
     "67108864 bytes, the most a file of this kind may hold here.\n",
     {}},
    // Saved as UTF-16 (Notepad's "Unicode"): named as such, not read as names of raw bytes.
    {"ListInUtf16",
     [](TempDrives& temp) {
       temp.put("C:\\v\\a_L.avi");
       temp.put("C:\\lists\\left.txt", std::string("\xFF\xFE"
                                                   "a\0_\0L\0.\0a\0v\0i\0\r\0\n\0",
                                                   18));
       return leftFromList(temp, "C:\\lists\\left.txt");
     },
     1,
     "--left-from: \"<host C:\\lists\\left.txt>\" is UTF-16 text (it starts with the UTF-16 "
     "byte-order mark). A list is read as UTF-8, one name a line: save it as UTF-8 and run "
     "again.\n",
     {}},
    {"ListInUtf16WithoutByteOrderMark",
     [](TempDrives& temp) {
       temp.put("C:\\v\\a_L.avi");
       temp.put("C:\\lists\\left.txt", std::string("a\0_\0L\0.\0a\0v\0i\0\n\0", 16));
       return leftFromList(temp, "C:\\lists\\left.txt");
     },
     1,
     "--left-from: \"<host C:\\lists\\left.txt>\" holds zero bytes, as UTF-16 text does. A list "
     "is read as UTF-8, one name a line: save it as UTF-8 and run again.\n",
     {}},
    {"ListWithUtf8ByteOrderMark",
     [](TempDrives& temp) {
       temp.put("C:\\v\\a_L.avi");
       temp.put("C:\\lists\\left.txt", "\xEF\xBB\xBF"
                                       "C:\\v\\a_L.avi\r\n");
       return leftFromList(temp, "C:\\lists\\left.txt");
     },
     0,
     "",
     {"C:\\v\\a_L.avs", "C:\\v\\a_R.avs"}},
    // A list written with CR CR LF line ends: the name that cannot be opened shows its CR.
    {"ListWithACarriageReturnLeft",
     [](TempDrives& temp) {
       temp.put("C:\\v\\a_L.avi");
       temp.put("C:\\lists\\left.txt", "C:\\v\\a_L.avi\r\r\n");
       return leftFromList(temp, "C:\\lists\\left.txt");
     },
     1,
     "--left: Cannot open file \"C:\\v\\a_L.avi<CR>\" (<host C:\\v\\a_L.avi><CR>). No such "
     "file or directory\n",
     {}},

    // Byte-order marks.
    {"SettingsWithUtf8ByteOrderMark",
     [](TempDrives& temp) {
       return Invocation{"\xEF\xBB\xBF" + crlf("[Output]\nFormat=2\n"),
                         pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi")};
     },
     0,
     "",
     {"C:\\v\\a_OU.avs"}},
    {"SettingsInUtf16",
     [](TempDrives& temp) {
       std::string utf16 = "\xFF\xFE";
       for (const char c : crlf("[Output]\nFormat=2\n")) {
         utf16 += c;
         utf16 += '\0';
       }
       return Invocation{utf16, pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi")};
     },
     1,
     "--settings: Cannot read file \"C:\\cfg\\test.lay\". It is UTF-16 text, which this program "
     "does not "
     "read: save it as ANSI or UTF-8 text.\n",
     {}},

    // Values that make nonsense.
    {"NegativeFinalSize",
     [](TempDrives& temp) {
       return Invocation{crlf("[Output]\nChange Resolution=1\nFinal H=1280\nFinal V=-1\n"),
                         pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi")};
     },
     1,
     "\"Final V\" is -1, but a final size must be 1 or more. Change it or turn off \"Change "
     "final size\".\n",
     {}},
    {"ZeroFinalSize",
     [](TempDrives& temp) {
       return Invocation{crlf("[Output]\nChange Resolution=1\nFinal H=0\nFinal V=720\n"),
                         pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi")};
     },
     1,
     "\"Final H\" is 0, but a final size must be 1 or more. Change it or turn off \"Change "
     "final size\".\n",
     {}},

    // Refusals that the options and names decide come before the first file.
    {"EncoderOverAnInputBeforeAnyScript",
     [](TempDrives& temp) {
       temp.put("C:\\vd\\other.vcf");
       pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi");
       pairOf(temp, "C:\\v\\b_L.avi", "C:\\v\\b_R.avi");
       const std::vector<std::string> args = {"--left",  "C:\\v\\a_L.avi", "C:\\v\\b_L.avi",
                                              "--right", "C:\\v\\a_R.avi", "C:\\v\\b_R.avi"};
       return Invocation{crlf("[Output]\nMakeVDJobs=1\n[File]\nVCF separate=C:\\vd\\other.vcf\n"
                              "VCF deint=C:\\vd\\other.vcf\nVCF LR=C:\\vd\\other.vcf\n"),
                         args};
     },
     1,
     "An encoder would write \"C:\\v\\a_L.avi\", a file that this run reads or writes, and "
     "destroy it. Set a file prefix or choose another video extension.\n",
     {}},
    // Windows reads these names as devices: Wine would write to the device and no file.
    {"DeviceNameInputs",
     [](TempDrives& temp) {
       return Invocation{crlf("[Output]\nFormat=1\nMakeffmpeg=1\n"),
                         pairOf(temp, "C:\\v\\NUL.x_L.avi", "C:\\v\\NUL.x_R.avi")};
     },
     1,
     "Cannot use the file name \"C:\\v\\NUL.x_L.avi\": it holds the name \"NUL.x_L.avi\", which "
     "Windows reads as the device NUL whatever follows its first dot, so Windows would read or "
     "write the device, never a file. Rename the file or choose another name.\n",
     {}},
    {"DeviceNameOfARealTitle",
     [](TempDrives& temp) {
       return Invocation{crlf("[Output]\nFormat=1\nMakeffmpeg=1\n"),
                         pairOf(temp, "C:\\v\\Con.Air_L.mkv", "C:\\v\\Con.Air_R.mkv")};
     },
     1,
     "Cannot use the file name \"C:\\v\\Con.Air_L.mkv\": it holds the name \"Con.Air_L.mkv\", "
     "which Windows reads as the device CON whatever follows its first dot, so Windows would read "
     "or write the device, never a file. Rename the file or choose another name.\n",
     {}},
    {"TwoEncodersOneOutput",
     [](TempDrives& temp) {
       auto args = pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi");
       args.insert(args.end(), {"--extension", ".AVI"});
       return Invocation{bothHandoffs(temp), args};
     },
     1,
     "ffmpeg (the batch file) and VirtualDub (the job list) would both write "
     "\"C:\\v\\o_a_L.AVI\", and one would destroy what the other wrote. Choose another video "
     "extension, or turn off \"Make ffmpeg *.bat file\" or \"Make VirtualDub Job file(s)\".\n",
     {}},
    {"TwoEncodersDifferentOutputs",
     [](TempDrives& temp) {
       auto args = pairOf(temp, "C:\\v\\a_L.avi", "C:\\v\\a_R.avi");
       args.insert(args.end(), {"--extension", ".mkv"});
       return Invocation{bothHandoffs(temp), args};
     },
     0,
     "",
     {"C:\\v\\o_a_L.avs", "C:\\v\\o_a_R.avs", "C:\\v\\o_a_L.bat", "C:\\vd\\VirtualDub.jobs"}},
};

class BadInput : public ::testing::TestWithParam<Row> {};

TEST_P(BadInput, RunEndsAsStatedAndTouchesNothingElse) {
  const Row& row = GetParam();
#ifdef _WIN32
  if (const auto why = kNotOnWindows.find(row.name); why != kNotOnWindows.end()) {
    GTEST_SKIP() << why->second;
  }
#endif
  TempDrives temp;
  temp.put(kPresets, crlf("[Presets]\nx264=-c:v libx264\n[Extensions]\nx264=.mp4\n"));
  Invocation invocation = row.prepare(temp);
  temp.put(kSettings, invocation.settings);
  std::vector<std::string> args{
      "convert",    "--no-launch",           "--drive",   "C:=" + (temp.root() / "c").string(),
      "--settings", invocation.settingsFile, "--presets", kPresets};
  args.insert(args.end(), invocation.args.begin(), invocation.args.end());

  // How slow the machine is right now: a run that reads nothing, whose time is mostly the start
  // of the program. A row may take its fixed limit plus a multiple of that, so that a busy
  // machine does not fail it while a run that grows out of bounds still does.
  const auto idleStart = std::chrono::steady_clock::now();
  (void)test::runQuillmereCli({"--version"});
  const std::chrono::duration<double> startup = std::chrono::steady_clock::now() - idleStart;
  const double allowedSeconds = kSecondsPerRun + 5 * startup.count();

  const auto before = temp.contents();
  const auto start = std::chrono::steady_clock::now();
  const CliResult result =
      invocation.unprivileged ? runUnprivileged(args, temp.root()) : test::runQuillmereCli(args);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  const auto after = temp.contents();

  EXPECT_EQ(result.status, row.status) << result.err;
  std::string err = row.err;
  if (const auto root = err.find("<root>"); root != std::string::npos) {
    err.replace(root, 6, temp.root().string());
  }
  // "<host C:\x>": the host path of a Windows path, as a message shows it after the Windows form.
  for (auto at = err.find("<host "); at != std::string::npos; at = err.find("<host ", at)) {
    const auto end = err.find('>', at);
    const std::string host = utf8Of(temp.host(err.substr(at + 6, end - at - 6)));
    err.replace(at, end + 1 - at, host);
    at += host.size();
  }
  EXPECT_EQ(result.err, err);
  std::string expectedOut;
  for (const auto& path : row.written) {
    expectedOut += path + "\n";
  }
  EXPECT_EQ(result.out, expectedOut);
  EXPECT_LT(seconds.count(), allowedSeconds);

  // Every file that changed or appeared is one the run reported, whole; nothing disappeared.
  const auto outLines = lines(result.out);
  const std::set<std::string> reported(outLines.begin(), outLines.end());
  for (const auto& [path, bytes] : after) {
    EXPECT_EQ(path.find(".tmp"), std::string::npos) << "a temporary file is left: " << path;
    const auto earlier = before.find(path);
    if (earlier != before.end() && earlier->second == bytes) {
      continue;
    }
    EXPECT_TRUE(reported.contains(path)) << "touched but not reported: " << path;
  }
  for (const auto& [path, bytes] : before) {
    EXPECT_TRUE(after.contains(path)) << "removed: " << path;
  }
  for (const auto& path : reported) {
    const auto file = after.find(path);
    ASSERT_NE(file, after.end()) << "reported but not there: " << path;
    EXPECT_TRUE(file->second.ends_with("\r\n")) << "not whole: " << path;
  }
  for (const auto& [path, text] : row.texts) {
    EXPECT_EQ(temp.read(path), crlf(text)) << path;
  }
  if (row.check) {
    row.check(temp);
  }
}

INSTANTIATE_TEST_SUITE_P(WholeRuns, BadInput, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

} // namespace
} // namespace qm
