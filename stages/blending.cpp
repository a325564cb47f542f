#include "stages/blending.h"

namespace qm {

void appendBlending(const ConversionOptions& /*options*/, ClipPair& /*pair*/, RunBuffers& /*run*/) {
}

} // namespace qm
