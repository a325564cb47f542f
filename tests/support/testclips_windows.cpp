// The test clips of the Windows test programs, which run under Wine: they are made by the host's
// ffmpeg (Debian's, with its lavfi sources), which a Windows program under Wine can start but not
// wait for. So the program writes a small shell script that runs ffmpeg and then leaves its exit
// status in a file, starts /bin/sh with it, and waits for that file.
#include "support/testclips.h"

#include <windows.h>

#include <chrono>
#include <fstream>
#include <process.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace qm::test {

namespace {

using UnixNameOf = char*(__cdecl*)(const wchar_t*);

// Looks up Wine's path-translation export in kernel32; outside Wine it is absent and the result is
// null.
UnixNameOf wineUnixNameOf() {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  return kernel == nullptr ? nullptr
                           : reinterpret_cast<UnixNameOf>(reinterpret_cast<void*>(
                                 GetProcAddress(kernel, "wine_get_unix_file_name")));
}

std::wstring wideOf(const std::string& text) {
  // The first call only measures the converted length and the second fills the string; empty text
  // gives an empty result.
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// The host (Unix) path of an absolute Windows path; any other argument as it is.
std::string hostArgument(UnixNameOf unixNameOf, const std::string& arg) {
  // Only a drive letter followed by a colon and a slash counts, so "C:\x.mkv" is translated, while
  // "-i", filter texts and relative names pass through unchanged.
  const bool windowsPath = arg.size() > 2 && arg[1] == ':' && (arg[2] == '\\' || arg[2] == '/');
  if (!windowsPath) {
    return arg;
  }
  char* unixName = unixNameOf(wideOf(arg).c_str());
  if (unixName == nullptr) {
    throw std::runtime_error("no host path for " + arg);
  }
  std::string host(unixName);
  // The returned buffer is copied first and then given back to the process heap.
  HeapFree(GetProcessHeap(), 0, unixName);
  return host;
}

// Single quotes keep every character literal for sh; an embedded quote closes the quoting, adds an
// escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

} // namespace

void runFfmpeg(const std::vector<std::string>& args) {
  // Runs outside Wine fail here, before any file is written.
  const UnixNameOf unixNameOf = wineUnixNameOf();
  if (unixNameOf == nullptr) {
    throw std::runtime_error("the test clips are made by the host's ffmpeg, from under Wine");
  }
  std::ostringstream command;
  command << "ffmpeg -hide_banner -loglevel error -nostdin -y";
  for (const auto& arg : args) {
    command << ' ' << shellQuoted(hostArgument(unixNameOf, arg));
  }

  wchar_t tempFolder[MAX_PATH + 1];
  // A returned length above MAX_PATH means the buffer was too small and the path is missing.
  const DWORD length = GetTempPathW(MAX_PATH + 1, tempFolder);
  if (length == 0 || length > MAX_PATH) {
    throw std::runtime_error("no temporary folder for the ffmpeg run");
  }
  // The process id together with this counter gives each run its own file names, both within this
  // process and across test processes.
  static int runs = 0;
  const std::wstring stem = std::wstring(tempFolder) + L"quillmere-ffmpeg-" +
                            std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++runs);
  const std::wstring script = stem + L".sh";
  const std::wstring status = stem + L".status";
  const std::wstring log = stem + L".log";
  // Removes a status file left behind by an earlier process, so the wait below cannot read an old
  // exit status as this run's.
  DeleteFileW(status.c_str());
  const auto hostOf = [&](const std::wstring& path) {
    char* unixName = unixNameOf(path.c_str());
    if (unixName == nullptr) {
      throw std::runtime_error("no host path for the temporary folder");
    }
    std::string host(unixName);
    HeapFree(GetProcessHeap(), 0, unixName);
    return host;
  };
  const std::string hostStatus = hostOf(status);
  {
    std::ofstream out(script.c_str(), std::ios::binary);
    // The status goes to a .part file first and is then renamed, so the polled file appears only
    // once it holds the whole number.
    out << command.str() << " </dev/null >" << shellQuoted(hostOf(log)) << " 2>&1\n"
        << "echo $? >" << shellQuoted(hostStatus + ".part") << "\n"
        << "mv " << shellQuoted(hostStatus + ".part") << ' ' << shellQuoted(hostStatus) << "\n";
    if (!out) {
      throw std::runtime_error("cannot write the ffmpeg script");
    }
  }
  // _wspawnv joins its arguments with blanks, so the quotes keep a temporary path that contains
  // blanks as one argument.
  const std::wstring quotedScript = L"\"" + wideOf(hostOf(script)) + L"\"";
  const wchar_t* argv[] = {L"sh", quotedScript.c_str(), nullptr};
  // Z: is Wine's drive for the host's root, so this starts the host's /bin/sh; _P_NOWAIT returns
  // at once.
  if (_wspawnv(_P_NOWAIT, L"Z:\\bin\\sh", argv) == -1) {
    throw std::runtime_error("cannot start /bin/sh for ffmpeg: " + command.str());
  }
  // Polls every 50 ms; getline succeeds only once the status file has a line, and an empty
  // exitStatus after the loop means the deadline passed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  std::string exitStatus;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(status.c_str());
    if (in && std::getline(in, exitStatus)) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The temporary files are removed before any throw, so a failed run leaves none behind; the log
  // is kept in `output` for the message.
  DeleteFileW(script.c_str());
  DeleteFileW(status.c_str());
  std::string output;
  {
    std::ifstream in(log.c_str());
    std::ostringstream text;
    text << in.rdbuf();
    output = text.str();
  }
  DeleteFileW(log.c_str());
  if (exitStatus.empty()) {
    throw std::runtime_error("ffmpeg did not end within 10 minutes: " + command.str());
  }
  // Any text other than "0" (for example "1") fails, with ffmpeg's log attached.
  if (exitStatus != "0") {
    throw std::runtime_error("ffmpeg failed (" + exitStatus + "): " + command.str() + "\n" +
                             output);
  }
}

} // namespace qm::test
