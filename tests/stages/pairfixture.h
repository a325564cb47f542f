#pragma once

#include "model/clippair.h"

#include <string>

namespace qm::test {

// A pair named as a run names it, for stage tables: inputs `left` and `right` (Windows paths),
// the view folders where the view scripts land (empty: each input's own folder), and each view
// script holding its source line.
ClipPair makePair(const std::string& left, const std::string& right,
                  const std::string& viewFolderL = "", const std::string& viewFolderR = "");

} // namespace qm::test
