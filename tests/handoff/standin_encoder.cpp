// A stand-in for ffmpeg in the encode-queue tests. Called as ffmpeg is
// ([-progress pipe:1] -i INPUT ... OUTPUT), it prints ffmpeg's input report with a duration of
// ten seconds on standard error, writes "header" to its output, then, over QM_STANDIN_SECONDS
// (default 0.4) in four steps, writes a quarter of its output each step and, with -progress, one
// progress block on standard output, ending with "progress=end". Its output is OUTPUT unless that
// is /dev/null. Called as VirtualDub runs one job (/s SCRIPT /x), INPUT and OUTPUT are what the
// job script opens and saves, the output taken by its name in the working folder (beside the
// script, where a job saves it). QM_STANDIN_RECORD names a file to which it appends
// "start INPUT", "self PID" and "end INPUT"; called with neither -i nor /s (as VirtualDub working
// through its job list), INPUT is "VirtualDub" and its working folder, and it writes no output
// (its last argument is an option).
// With QM_STANDIN_ASKS, as ffmpeg without a terminal to ask on, it writes over an OUTPUT that
// exists only when given -y: else it says "Not overwriting - exiting" and ends with exit status 1
// (VirtualDub always writes over it). QM_STANDIN_OPEN_AFTER delays the opening of OUTPUT by that
// many seconds; with QM_STANDIN_NO_OUTPUT it writes no OUTPUT at all and still ends with exit
// status 0. With QM_STANDIN_IGNORE_TERM it ignores SIGTERM (not on Windows). When INPUT contains
// QM_STANDIN_FAIL it stops after the first step with exit status 3. With QM_STANDIN_CHILD it starts
// a child that sleeps a minute and appends "child PID" to the record (on Windows the child is the
// stand-in itself, started with --sleep-a-minute); with QM_STANDIN_CHILD=detached the child runs in
// a session of its own (not on Windows). With QM_STANDIN_FLOOD=N and -progress it first prints N
// bytes "x" without a line break on standard output, as a broken encoder might.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>

#include <sys/types.h>
#include <unistd.h>
#endif

namespace {

const char* const kSleepArgument = "--sleep-a-minute";

void record(const std::string& line) {
  const char* path = std::getenv("QM_STANDIN_RECORD");
  if (path == nullptr) {
    return;
  }
  const std::string text = line + "\n";
#ifdef _WIN32
  // The C runtime's append mode seeks to the end and then writes, so two stand-ins appending at
  // once can write over each other's line. A lock on a byte far past the end, which no reader of
  // the record touches, lets one stand-in at a time seek and write.
  const std::wstring name = std::filesystem::path(path).wstring();
  HANDLE out = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    return;
  }
  OVERLAPPED pastTheEnd{};
  pastTheEnd.OffsetHigh = 0x7fffffff;
  if (::LockFileEx(out, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &pastTheEnd)) {
    DWORD written = 0;
    ::SetFilePointer(out, 0, nullptr, FILE_END);
    ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::UnlockFileEx(out, 0, 1, 0, &pastTheEnd);
  }
  ::CloseHandle(out);
#else
  // One write of a file opened for appending: lines of stand-ins running at once stay whole.
  std::ofstream out(path, std::ios::app);
  out << text << std::flush;
#endif
}

long selfId() {
#ifdef _WIN32
  return static_cast<long>(::GetCurrentProcessId());
#else
  return static_cast<long>(::getpid());
#endif
}

// Starts a child that sleeps a minute; returns its process id, or -1.
long startSleepingChild() {
#ifdef _WIN32
  wchar_t self[32768];
  const DWORD length = ::GetModuleFileNameW(nullptr, self, 32768);
  if (length == 0 || length >= 32768) {
    return -1;
  }
  std::wstring commandLine = L"\"" + std::wstring(self, length) + L"\" --sleep-a-minute";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
    return -1;
  }
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  return static_cast<long>(info.dwProcessId);
#else
  const pid_t child = ::fork();
  if (child == 0) {
    // "detached": in a session of its own, as Wine starts a detached process.
    const char* how = std::getenv("QM_STANDIN_CHILD");
    if (how != nullptr && std::strcmp(how, "detached") == 0) {
      ::setsid();
    }
    ::sleep(60);
    ::_exit(0);
  }
  return static_cast<long>(child);
#endif
}

// The first double-quoted text of a job-script line, its doubled backslashes single again.
std::string quotedText(const std::string& line) {
  const std::size_t open = line.find('"');
  const std::size_t close = line.find('"', open + 1);
  if (open == std::string::npos || close == std::string::npos) {
    return "";
  }
  std::string text;
  for (std::size_t i = open + 1; i < close; ++i) {
    text += line[i];
    if (line[i] == '\\' && i + 1 < close && line[i + 1] == '\\') {
      ++i;
    }
  }
  return text;
}

} // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
  if (std::getenv("QM_STANDIN_IGNORE_TERM") != nullptr) {
    ::signal(SIGTERM, SIG_IGN);
  }
#endif
  if (argc == 2 && std::strcmp(argv[1], kSleepArgument) == 0) {
#ifdef _WIN32
    ::Sleep(60000);
#else
    ::sleep(60);
#endif
    return 0;
  }
  std::string input;
  bool progress = false;
  bool overwrite = false;
  for (int i = 1; i < argc; ++i) {
    overwrite = overwrite || std::strcmp(argv[i], "-y") == 0;
  }
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-i") == 0) {
      input = argv[i + 1];
    }
    if (std::strcmp(argv[i], "-progress") == 0 && std::strcmp(argv[i + 1], "pipe:1") == 0) {
      progress = true;
    }
  }
  std::string output = argc > 1 && !input.empty() ? argv[argc - 1] : "";
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "/s") == 0) {
      std::ifstream script(argv[i + 1]);
      for (std::string line; std::getline(script, line);) {
        if (line.starts_with("VirtualDub.Open(")) {
          input = quotedText(line);
        } else if (line.starts_with("VirtualDub.SaveAVI(")) {
          const std::string saved = quotedText(line);
          output = saved.substr(saved.rfind('\\') + 1);
          overwrite = true;
        }
      }
    }
  }
  const double seconds = std::getenv("QM_STANDIN_SECONDS") != nullptr
                             ? std::atof(std::getenv("QM_STANDIN_SECONDS"))
                             : 0.4;
  const char* fail = std::getenv("QM_STANDIN_FAIL");
  const bool fails = fail != nullptr && *fail != '\0' && input.find(fail) != std::string::npos;

  std::error_code error;
  if (input.empty()) {
    // Called as VirtualDub is: named by the folder it works in.
    input = "VirtualDub " + std::filesystem::current_path(error).string();
  }
  record("start " + input);
  record("self " + std::to_string(selfId()));
  if (std::getenv("QM_STANDIN_CHILD") != nullptr) {
    record("child " + std::to_string(startSleepingChild()));
  }
  std::fprintf(stderr,
               "ffmpeg version N-standin\nInput #0, avisynth, from '%s':\n"
               "  Duration: 00:00:10.00, start: 0.000000, bitrate: 0 kb/s\n",
               input.c_str());
  std::fflush(stderr);
  std::FILE* out = nullptr;
  if (std::getenv("QM_STANDIN_OPEN_AFTER") != nullptr) {
    std::this_thread::sleep_for(
        std::chrono::duration<double>(std::atof(std::getenv("QM_STANDIN_OPEN_AFTER"))));
  }
  if (std::getenv("QM_STANDIN_ASKS") != nullptr && !output.empty() && output != "/dev/null" &&
      !overwrite && std::filesystem::exists(output, error)) {
    std::fprintf(stderr, "File '%s' already exists. Overwrite? [y/N] Not overwriting - exiting\n",
                 output.c_str());
    return 1;
  }
  if (std::getenv("QM_STANDIN_NO_OUTPUT") != nullptr) {
    output.clear();
  }
  if (!output.empty() && output != "/dev/null") {
    out = std::fopen(output.c_str(), "wb");
    if (out != nullptr) {
      std::fputs("header\n", out);
      std::fflush(out);
    }
  }
  if (progress && std::getenv("QM_STANDIN_FLOOD") != nullptr) {
    const std::string flood(65536, 'x');
    for (long left = std::atol(std::getenv("QM_STANDIN_FLOOD")); left > 0; left -= 65536) {
      std::fwrite(flood.data(), 1, static_cast<std::size_t>(std::min(left, 65536L)), stdout);
    }
    std::fflush(stdout);
  }
  for (int step = 1; step <= 4; ++step) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds / 4));
    if (out != nullptr) {
      std::fputs("quarter\n", out);
      std::fflush(out);
    }
    if (progress) {
      const long micro = step * 2500000L;
      std::printf("frame=%d\nfps=25.0\nstream_0_0_q=28.0\nbitrate= 100.0kbits/s\n"
                  "total_size=%d\nout_time_us=%ld\nout_time_ms=%ld\n"
                  "out_time=00:00:%02ld.%06ld\ndup_frames=0\ndrop_frames=0\nspeed=%.2fx\n"
                  "progress=%s\n",
                  step * 62, step * 1000, micro, micro, micro / 1000000, micro % 1000000,
                  10.0 / seconds, step == 4 ? "end" : "continue");
      std::fflush(stdout);
    }
    if (fails) {
      std::fprintf(stderr, "%s: Invalid data found when processing input\n", input.c_str());
      return 3;
    }
  }
  if (out != nullptr) {
    std::fclose(out);
  }
  record("end " + input);
  return 0;
}
