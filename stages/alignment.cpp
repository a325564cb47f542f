#include "stages/alignment.h"

namespace qm {

void appendAlignment(const ConversionOptions& /*options*/, ClipPair& /*pair*/,
                     RunBuffers& /*run*/) {}

} // namespace qm
