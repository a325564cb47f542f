#pragma once

#include "model/conversionoptions.h"

#include <string>

namespace qm {

// True when the run writes the two Deshaker pass scripts in place of each view script: separate
// and mono output with the Deshaker on (the stacked formats are never stabilised).
bool writesDeshakerPasses(const ConversionOptions& options);

// True when both views of separate output are stabilised with one motion estimate: the left
// output's view is analysed (pass 1) and stabilised (pass 2) as usual, and the right output's
// view gets only a pass 2 that reads the left view's log, so the two eyes move alike.
bool deshakesBothAlike(const ConversionOptions& options);

// The pass script of pass `pass` (1 or 2) that stands in place of the script at `scriptPath`:
// the same folder, the name behind "Deshake_1_" or "Deshake_2_".
std::string DeshakeName(const std::string& scriptPath, int pass);

// The Deshaker log of the view whose pass scripts stand in place of `scriptPath`, in a pair whose
// left script is `leftScript`: beside the left script, one per view, so that the two passes of a
// view share it and views analysed at the same time never write the same log.
std::string DeshakerLogPath(const std::string& leftScript, const std::string& scriptPath);

} // namespace qm
