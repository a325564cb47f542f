/*
 * Makes the test recordings and clips with ffmpeg. makeRecording builds one filter graph over two
 * lavfi sources and writes the result in one run. cutClips turns a list of cuts into one run with
 * an output per clip. Both hand their arguments to runFfmpeg, which here starts ffmpeg with
 * posix_spawnp, waits for it, and throws std::runtime_error with the command line when it cannot
 * start or does not exit with 0.
 */
#include "support/testclips.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// posix_spawnp takes the environment explicitly; passing environ gives ffmpeg the test's own
// variables.
extern char** environ;
#endif

namespace qm::test {

// The Windows build runs Debian's ffmpeg from under Wine (testclips_windows.cpp).
#ifndef _WIN32
void runFfmpeg(const std::vector<std::string>& args) {
  std::vector<std::string> all{"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
  all.insert(all.end(), args.begin(), args.end());
  // The char pointers point into `all`, so `all` must stay unchanged until the spawn; the list
  // ends with nullptr as exec requires.
  std::vector<char*> argv;
  for (auto& arg : all) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  // The joined text is only for the error messages and is not quoted.
  std::ostringstream command;
  for (const auto& arg : all) {
    command << arg << ' ';
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input comes from /dev/null, so ffmpeg can never wait on the terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    throw std::runtime_error("cannot start ffmpeg (is it installed?): " + command.str());
  }
  int status = 0;
  // Death by a signal counts as a failure too, as does any nonzero exit.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("ffmpeg failed: " + command.str());
  }
}
#endif

void makeRecording(const std::filesystem::path& file, const RecordingRecipe& recipe) {
  const std::string length = std::to_string(recipe.seconds);
  // Two slow waves of unlike periods: the loudness never repeats within the recording.
  const double slow = 0.37 + 0.05 * recipe.seed;
  const double slower = 0.113 + 0.031 * recipe.seed;
  std::ostringstream graph;
  // The product of the two sines stays within -1..1, so the noise volume wanders between 0.1 and
  // 1.0; the tone is mixed in at 0.15 without normalising, and one copy of the sound is drawn as
  // the picture.
  graph << "[0]volume='0.55+0.45*sin(2*PI*" << slow << "*t)*sin(2*PI*" << slower
        << "*t+1)':eval=frame[n];[n][1]amix=inputs=2:weights='1 0.15':normalize=0,asplit[a][w];"
        << "[w]showwaves=s=" << recipe.width << "x" << recipe.height
        << ":mode=cline:colors=white:rate=" << recipe.frameRate << ",fps=" << recipe.frameRate
        << "[v]";
  // The tone's pitch is 300 + 40 * seed Hz (340 Hz for seed 1); both sources last the recipe's
  // seconds at 48 kHz, and ffv1 with 16-bit PCM keeps every frame lossless.
  runFfmpeg({"-f", "lavfi", "-i",
             "anoisesrc=d=" + length + ":c=pink:r=48000:a=0.5:seed=" + std::to_string(recipe.seed),
             "-f", "lavfi", "-i",
             "sine=f=" + std::to_string(300 + 40 * recipe.seed) + ":r=48000:d=" + length,
             "-filter_complex", graph.str(), "-map", "[v]", "-map", "[a]", "-c:v", "ffv1", "-c:a",
             "pcm_s16le", file.string()});
}

// ffmpeg applies the options before each output file to that output only, so one input read serves
// every clip.
void cutClips(const std::filesystem::path& recording,
              const std::vector<std::pair<std::filesystem::path, ClipCut>>& clips) {
  std::vector<std::string> args{"-i", recording.string()};
  for (const auto& [clip, cut] : clips) {
    std::ostringstream span;
    // With 17 digits a double prints back exactly; the default 6 would turn 12.3456789 into
    // 12.3457.
    span.precision(17);
    span << "start=" << cut.start << ":duration=" << cut.seconds;
    args.insert(args.end(), {"-vf", "trim=" + span.str() + ",setpts=PTS-STARTPTS"});
    if (cut.sound) {
      args.insert(args.end(), {"-af", "atrim=" + span.str() + ",asetpts=PTS-STARTPTS,volume=" +
                                          std::to_string(cut.gain)});
    } else {
      args.push_back("-an");
    }
    // The codec arguments come last, just before the clip's file name.
    args.insert(args.end(), cut.codecs.begin(), cut.codecs.end());
    args.push_back(clip.string());
  }
  runFfmpeg(args);
}

} // namespace qm::test
