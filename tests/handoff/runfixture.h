#pragma once

#include "batch/conversionbatch.h"
#include "model/conversionoptions.h"
#include "support/testsupport.h"

#include <optional>
#include <string>
#include <vector>

namespace qm::test {

// The files the two input dialogs return.
struct Inputs {
  std::vector<std::string> left;
  std::vector<std::string> right; // answered only when the run shows the right dialog
};

// The options every hand-off test starts from: an ffmpeg preset, the three .vcf files in the
// first VirtualDub's folder C:\vd\ and a second VirtualDub in D:\vd2\.
ConversionOptions handoffOptions();

// The encoders of handoffOptions, as empty files where none is there (a stand-in stays), so
// that a run that starts them or queues them finds them.
void putEncoders(TempDrives& drives);

// One whole run on `drives`: puts the inputs, the .vcf files (the three of handoffOptions and
// an empty C:\vd\empty.vcf), the second VirtualDub's folder and the encoders (putEncoders),
// answers the dialogs, runs.
// Every file the run writes is appended to `written`. With `encodeQueue` the run plans the
// encode queue's jobs instead of starting anything.
// With `plan`, the run's plan goes there once it passed its checks.
RunOutcome runWith(TempDrives& drives, const ConversionOptions& options, const Inputs& inputs,
                   Launcher* launcher, std::vector<std::string>& written, bool encodeQueue = false,
                   std::optional<HandoffPlan>* plan = nullptr);

// The lines of the .vcf files handoffOptions names, as a job holds them (LF line ends).
extern const char* const kDeintVcf;
extern const char* const kSeparateVcf;
extern const char* const kLRVcf;

} // namespace qm::test
