#pragma once

#include "platform/hostfiles.h"

#include <string>

namespace qm {

// The text of the sample preset file that a new user starts with.
const std::string& samplePresetText();

// Writes the sample presets to the Windows path `presetPath` when no file is there yet; a file
// that is there is the user's and stays as it is. Returns whether it wrote. Throws UserError when
// the write fails.
bool placeSamplePresets(HostFiles& files, const std::string& presetPath);

} // namespace qm
