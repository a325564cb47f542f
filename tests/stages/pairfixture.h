#pragma once

#include "model/clippair.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace qm::test {

// A pair named as a run names it, for stage tables: inputs `left` and `right` (Windows paths),
// the view folders where the view scripts land (empty: each input's own folder), and each view
// script holding its source line.
ClipPair makePair(const std::string& left, const std::string& right,
                  const std::string& viewFolderL = "", const std::string& viewFolderR = "");

using Lines = std::vector<std::string>;

// The lines of `buffer` after its first (the source line).
Lines linesAfterSource(const LineBuffer& buffer);

// The lines of `parts`, one after the other.
Lines join(std::initializer_list<Lines> parts);

} // namespace qm::test
