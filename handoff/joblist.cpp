#include "handoff/joblist.h"

namespace qm {

void prepareJobLists(const ConversionOptions& /*options*/, RunBuffers& /*run*/) {}

void appendJobs(const ConversionOptions& /*options*/, const ClipPair& /*pair*/,
                RunBuffers& /*run*/) {}

std::string EscapeSyliaPath(const std::string& path) {
  return path;
}

} // namespace qm
