// The ffmpeg parameters as the encode queue reads them from the line of the batch file.
#include "handoff/batchtext.h"
#include "fuzz/fuzzsupport.h"
#include "platform/windowsarguments.h"

using qm::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = qm::fuzz::textOf(data, size);
  const qm::BatchTextReading reading = qm::readBatchText(text, " \"a%%_LR.mkv\"");
  if (const auto& problem = reading.problem) {
    check(reading.arguments.empty(), "refused parameters give no arguments");
    check(problem->at < text.size(), "a problem lies in the text");
    check(!problem->what.empty() && !problem->word.empty(), "a problem is named");
    check(text.find(problem->word) != std::string::npos, "its word is part of the text");
    return 0;
  }
  // The queue hands the arguments on as a command line of its own (Wine, or CreateProcess).
  check(qm::splitWindowsCommandLine(qm::windowsCommandLine(reading.arguments)) == reading.arguments,
        "accepted arguments split back alike");
  // Without percent signs and carets, the command interpreter hands the text on as it is.
  if (text.find_first_of("%^") == std::string::npos) {
    check(reading.arguments == qm::splitWindowsCommandLine(text),
          "a text without % and ^ splits as the C runtime splits it");
  }
  return 0;
}
