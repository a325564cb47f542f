#include "handoff/ffmpegbatch.h"

namespace qm {

void appendFfmpegLines(const ConversionOptions& /*options*/, const ClipPair& /*pair*/,
                       RunBuffers& /*run*/) {}

} // namespace qm
