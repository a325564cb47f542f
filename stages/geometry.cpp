#include "stages/geometry.h"

namespace qm {

void appendGeometry(const ConversionOptions& /*options*/, ClipPair& /*pair*/, RunBuffers& /*run*/) {
}

} // namespace qm
