/* A stand-in for ffmpeg.exe and VirtualDub.exe in the Wine tests. It prints, in UTF-8, one line
 * for its working folder, one per argument and, for every argument after "-i", whether that file
 * exists; then it creates its last argument as its output file unless that is "/dev/null" or an
 * option. It exits with the status given by the environment variable QM_STANDIN_STATUS. It
 * prints on standard output, or on standard error when QM_STANDIN_STDERR is set (as ffmpeg
 * prints when its standard output carries progress). QM_STANDIN_SLEEP_MS makes it wait that many
 * milliseconds before it ends, as an encode of fixed length would. Called as VirtualDub runs one
 * job ("/s SCRIPT /x"), it reads SCRIPT and does what its VirtualDub.Open and VirtualDub.SaveAVI
 * lines name: whether the opened file exists, then creates the saved one. With QM_STANDIN_DETACHED
 * it first starts itself as a detached process that sleeps a minute ("detached=started"). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

static FILE* target(void) {
  return getenv("QM_STANDIN_STDERR") != NULL ? stderr : stdout;
}

static void put(const char* tag, const wchar_t* text) {
  char bytes[4 * 32768];
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, NULL, NULL);
  if (n <= 0) {
    bytes[0] = 0;
  }
  fprintf(target(), "%s=%s\n", tag, bytes);
}

/* The first double-quoted text after `call` in `script`, its doubled backslashes single again,
 * as UTF-16 in `out`; an empty text when there is none. */
static void quotedAfter(const char* script, const char* call, wchar_t* out, int size) {
  char text[32768];
  int n = 0;
  const char* at = strstr(script, call);
  out[0] = 0;
  if (at == NULL || (at = strchr(at, '"')) == NULL) {
    return;
  }
  for (++at; *at != 0 && *at != '"' && n + 1 < (int)sizeof text; ++at) {
    text[n++] = *at;
    if (at[0] == '\\' && at[1] == '\\') {
      ++at;
    }
  }
  text[n] = 0;
  if (MultiByteToWideChar(CP_UTF8, 0, text, -1, out, size) <= 0) {
    out[0] = 0;
  }
}

static void runJobScript(const wchar_t* path) {
  static char script[65536];
  static wchar_t file[32768];
  DWORD read = 0;
  HANDLE in = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (in == INVALID_HANDLE_VALUE) {
    put("missing", path);
    return;
  }
  if (!ReadFile(in, script, sizeof script - 1, &read, NULL)) {
    read = 0;
  }
  CloseHandle(in);
  script[read] = 0;
  quotedAfter(script, "VirtualDub.Open(", file, 32768);
  put(GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES ? "found" : "missing", file);
  quotedAfter(script, "VirtualDub.SaveAVI(", file, 32768);
  HANDLE out =
      CreateFileW(file, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  put(out != INVALID_HANDLE_VALUE ? "created" : "not-created", file);
  if (out != INVALID_HANDLE_VALUE) {
    CloseHandle(out);
  }
}

/* Starts this program again as a detached process (a process of its own, without console, as
 * an encoder may start a helper) that sleeps a minute. */
static void startDetachedSleeper(void) {
  static wchar_t self[32768];
  static wchar_t line[32800];
  STARTUPINFOW startup;
  PROCESS_INFORMATION info;
  const DWORD n = GetModuleFileNameW(NULL, self, 32768);
  if (n == 0 || n >= 32768) {
    return;
  }
  swprintf(line, 32800, L"\"%ls\" --sleep-a-minute", self);
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  if (CreateProcessW(self, line, NULL, NULL, FALSE, DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP,
                     NULL, NULL, &startup, &info)) {
    put("detached", L"started");
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
}

int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && wcscmp(argv[1], L"--sleep-a-minute") == 0) {
    Sleep(60000);
    return 0;
  }
  if (getenv("QM_STANDIN_DETACHED") != NULL) {
    startDetachedSleeper();
  }
  wchar_t folder[32768];
  DWORD n = GetCurrentDirectoryW(32768, folder);
  put("cwd", n > 0 && n < 32768 ? folder : L"?");
  for (int i = 1; i < argc; ++i) {
    put("arg", argv[i]);
  }
  for (int i = 1; i + 1 < argc; ++i) {
    if (wcscmp(argv[i], L"-i") == 0) {
      const DWORD attributes = GetFileAttributesW(argv[i + 1]);
      put(attributes != INVALID_FILE_ATTRIBUTES ? "found" : "missing", argv[i + 1]);
    }
  }
  for (int i = 1; i + 1 < argc; ++i) {
    if (wcscmp(argv[i], L"/s") == 0) {
      runJobScript(argv[i + 1]);
    }
  }
  if (argc > 1 && wcscmp(argv[argc - 1], L"/dev/null") != 0 && argv[argc - 1][0] != L'/' &&
      argv[argc - 1][0] != L'-') {
    HANDLE out = CreateFileW(argv[argc - 1], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, NULL);
    put(out != INVALID_HANDLE_VALUE ? "created" : "not-created", argv[argc - 1]);
    if (out != INVALID_HANDLE_VALUE) {
      CloseHandle(out);
    }
  }
  fflush(target());
  const char* sleep = getenv("QM_STANDIN_SLEEP_MS");
  if (sleep != NULL) {
    Sleep((DWORD)atoi(sleep));
  }
  const char* status = getenv("QM_STANDIN_STATUS");
  return status != NULL ? atoi(status) : 0;
}
