/* A stand-in for ffmpeg.exe and VirtualDub.exe in the Wine tests. It prints, in UTF-8, one line
 * for its working folder, one per argument and, for every argument after "-i", whether that file
 * exists; then it creates its last argument as its output file unless that is "/dev/null" or an
 * option. It exits with the status given by the environment variable QM_STANDIN_STATUS. It
 * prints on standard output, or on standard error when QM_STANDIN_STDERR is set (as ffmpeg
 * prints when its standard output carries progress). QM_STANDIN_SLEEP_MS makes it wait that many
 * milliseconds before it ends, as an encode of fixed length would. */
#include <stdio.h>
#include <stdlib.h>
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

int wmain(int argc, wchar_t** argv) {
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
