#include "stages/sourcelines.h"

namespace qm {

void appendSourceLines(const ConversionOptions& /*options*/, ClipPair& /*pair*/,
                       RunBuffers& /*run*/) {}

} // namespace qm
