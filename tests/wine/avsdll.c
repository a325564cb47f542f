/* A stand-in for AviSynth+'s AviSynth.dll: it exports the entry point by which ffmpeg finds
 * AviSynth, and nothing more. */
#include <stddef.h>

__declspec(dllexport) void* avs_create_script_environment(int version) {
  (void)version;
  return NULL;
}
