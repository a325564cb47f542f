#include "cli/exitstatus.h"

namespace qm {

const std::array<ExitStatusRow, 7> kExitStatuses{{
    {ExitStatus::Done, "The run ended."},
    {ExitStatus::Failed, "The run stopped with an error, or there was nothing to convert."},
    {ExitStatus::Usage, "A usage error: an unknown or misspelt option, a value out of range."},
    {ExitStatus::MvcMissing, "The separated files of an MVC clip are missing."},
    {ExitStatus::StartFailed, "Every file was written, but an encoder could not be started."},
    {ExitStatus::EncoderFailed, "With --wait: a started encoder ended with a failure."},
    {ExitStatus::EncodeFailed, "With --encode: an encode of the queue failed or was cancelled."},
}};

std::string exitStatusEpilogue() {
  std::string text = "Exit status:\n";
  for (const ExitStatusRow& row : kExitStatuses) {
    text += "  " + std::to_string(exitCode(row.status)) + "  " + row.meaning + "\n";
  }
  text += "Every option, every settings key and every exit status: man quillmere-cli";
  return text;
}

} // namespace qm
