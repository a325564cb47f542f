#include "stages/framerate.h"

namespace qm {

void buildRateTail(const ConversionOptions& /*options*/, ClipPair& /*pair*/, RunBuffers& /*run*/) {}

} // namespace qm
