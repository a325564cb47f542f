#pragma once

#include <array>
#include <string>

namespace qm {

// How quillmere-cli ends. The numbers are part of its interface: scripts test them.
enum class ExitStatus : int {
  Done = 0,
  Failed = 1,
  Usage = 2,
  MvcMissing = 3,
  StartFailed = 4,
  EncoderFailed = 5,
  EncodeFailed = 6,
};

// One exit status with the sentence that describes it wherever the statuses are listed: the
// help's epilogue, the man page and the README.
struct ExitStatusRow {
  ExitStatus status;
  const char* meaning;
};

// Every exit status, in numeric order.
extern const std::array<ExitStatusRow, 7> kExitStatuses;

// The exit status as the number the process ends with.
constexpr int exitCode(ExitStatus status) {
  return static_cast<int>(status);
}

// The epilogue of the help: every exit status with its meaning, and where to read more.
std::string exitStatusEpilogue();

} // namespace qm
