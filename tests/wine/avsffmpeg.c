/* A stand-in for a Windows ffmpeg built with AviSynth support, for the test of
 * scripts/get-encoders.sh. "-demuxers" lists the avisynth demuxer. "-i SCRIPT ... OUTPUT" opens
 * AviSynth as such an ffmpeg does, by loading AviSynth.dll and asking it for
 * avs_create_script_environment; without it, it prints ffmpeg's message and exits with 1. With
 * AviSynth there, it reads SCRIPT and writes a line naming it to OUTPUT, its last argument.
 * QM_AVS_FAIL makes it fail as an encode that AviSynth cannot run. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

int main(int argc, char** argv) {
  const char* input = NULL;
  int i;
  for (i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-demuxers") == 0) {
      printf("File formats:\n D. = Demuxing supported\n --\n D  avi             AVI (Audio Video "
             "Interleaved)\n D  avisynth        AviSynth script\n");
      return 0;
    }
    if (strcmp(argv[i], "-i") == 0 && i + 1 < argc) {
      input = argv[i + 1];
    }
  }
  if (input == NULL || argc < 4) {
    fprintf(stderr, "At least one output file must be specified\n");
    return 1;
  }
  HMODULE avisynth = LoadLibraryA("AviSynth.dll");
  if (avisynth == NULL || GetProcAddress(avisynth, "avs_create_script_environment") == NULL ||
      getenv("QM_AVS_FAIL") != NULL) {
    fprintf(stderr, "%s: Unknown error occurred\n", input);
    return 1;
  }
  FILE* script = fopen(input, "rb");
  if (script == NULL) {
    fprintf(stderr, "%s: No such file or directory\n", input);
    return 1;
  }
  fclose(script);
  FILE* output = fopen(argv[argc - 1], "wb");
  if (output == NULL) {
    fprintf(stderr, "%s: Permission denied\n", argv[argc - 1]);
    return 1;
  }
  fprintf(output, "encoded %s\n", input);
  fclose(output);
  fprintf(stderr, "frame=   25 fps=0.0 q=-0.0 Lsize=       1kB time=00:00:01.00\n");
  return 0;
}
