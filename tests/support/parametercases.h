#pragma once

#include <string>
#include <vector>

namespace qm::test {

// ffmpeg parameters ("Parameters", --ffmpeg-params) and what the encode queue makes of them on
// the line of the pair <stem>_L, <stem>_R with side-by-side output: the arguments ffmpeg receives
// from them, as the command interpreter gives them to it for the batch file's line, or the
// queue's refusal.
struct ParameterCase {
  std::string label;
  std::string parameters;
  std::vector<std::string> arguments;
  std::string refusal; // empty: accepted
  std::string stem = "a";
};

const std::vector<ParameterCase>& ffmpegParameterCases();

} // namespace qm::test
