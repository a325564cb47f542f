#include "batch/conversionbatch.h"

namespace qm {

RunOutcome runConversion(const ConversionOptions& /*options*/, RunServices& /*services*/,
                         RememberedFolders& /*folders*/) {
  return {};
}

} // namespace qm
