#include "handoff/afterrun.h"

namespace qm {

void validateHandoffSettings(const ConversionOptions& /*options*/) {}

AfterRunResult finishRun(const ConversionOptions& /*options*/, const ClipPair& /*last*/,
                         RunBuffers& /*run*/, HostFiles& /*files*/, Launcher* /*launcher*/) {
  return {};
}

} // namespace qm
