#include "model/conversionoptions.h"

#include <array>

namespace qm {

const char* const ConversionOptions::kDefaultDeshakePart1a =
    "\"18|1|30|4|1|0|1|0|640|480|0|1|1000|1000|1000|1000|4|1|0|2|8|30|300|4|";
const char* const ConversionOptions::kDefaultDeshakePart1b =
    "\"18|2|30|4|1|0|1|0|640|480|0|1|1000|1000|1000|1000|4|1|0|2|8|30|300|4|";
const char* const ConversionOptions::kDefaultDeshakePart2 =
    "|0|0|0|0|0|0|0|0|0|0|0|0|0|1|15|15|5|15|1|1|30|30|0|0|1|0|1|0|1|10|1000|1|64|0|0|20|5000|100|"
    "20|1\"";

ConversionOptions optionsAtStart(const std::string& exeFolder) {
  ConversionOptions options;
  options.PathLeft = exeFolder;
  options.PathRight = exeFolder;
  return options;
}

std::string colourItemCaption(int index) {
  static const std::array<const char*, 5> kItems{"Don't change", "YV12", "YUY2", "RGB24", "RGB32"};
  if (index < 0 || index >= static_cast<int>(kItems.size())) {
    return {};
  }
  return kItems[static_cast<std::size_t>(index)];
}

} // namespace qm
