// ffmpeg's progress output and log as the encode queue reads them, and the split of the ffmpeg
// parameters into the arguments of a queued encode.
#include "fuzz/fuzzsupport.h"
#include "handoff/encodequeue.h"
#include "platform/windowsarguments.h"

#include <cmath>

using qm::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = qm::fuzz::textOf(data, size);

  // The output arrives in pieces (cut at NUL bytes here); the log is the whole input.
  qm::FfmpegProgress progress;
  for (const std::string& piece : qm::fuzz::splitAtNul(text)) {
    progress.feed(piece);
    check(progress.encodedSeconds() >= 0, "the time encoded is never negative");
  }
  progress.readDuration(text);
  if (const auto duration = progress.durationSeconds()) {
    check(*duration > 0, "a duration is positive");
  }
  if (const auto fraction = progress.fraction()) {
    check(*fraction >= 0 && *fraction <= 1, "the share done lies between 0 and 1");
  }
  if (const auto left = progress.secondsLeft(3.0)) {
    check(*left >= 0 && *left <= qm::kLongestClockSeconds,
          "the time left is a number from 0 to the longest the clock shows");
    check(qm::clockText(*left).size() <= 9, "the time left fits its clock");
  }
  check(qm::clockText(progress.encodedSeconds()).size() <= 9, "the time encoded fits its clock");

  // Whatever the text, its arguments survive being joined into a command line again.
  const std::vector<std::string> arguments = qm::splitWindowsCommandLine(text);
  check(qm::splitWindowsCommandLine(qm::windowsCommandLine(arguments)) == arguments,
        "split and joined arguments split back alike");
  return 0;
}
