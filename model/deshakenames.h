#pragma once

#include "model/conversionoptions.h"

#include <string>

namespace qm {

// True when the run writes the two Deshaker pass scripts in place of each view script: separate
// and mono output with the Deshaker on (the stacked formats are never stabilised).
bool writesDeshakerPasses(const ConversionOptions& options);

// The pass script of pass `pass` (1 or 2) that stands in place of the script at `scriptPath`:
// the same folder, the name behind "Deshake_1_" or "Deshake_2_".
std::string DeshakeName(const std::string& scriptPath, int pass);

} // namespace qm
