#pragma once

#include "model/conversionoptions.h"
#include "platform/hostfiles.h"

#include <string>
#include <vector>

namespace qm {

// What a settings load needs to know beyond the file: the executable's Windows folder (the
// default of both remembered folders) and the number of presets in the preset list (the
// range of the "Codec" index).
struct SettingsContext {
  std::string exeFolder;
  int presetCount = 0;
};

// Reads the settings or layout file at the Windows path `path` into `options`, key by key;
// a missing file leaves every stored option at its default. A "User FR Num" or "User FR Den"
// that is not a whole number keeps that value and is reported in the returned messages
// ("'<text>' is not a valid integer value"); the other keys still load.
std::vector<std::string> LoadSettings(const HostFiles& files, const std::string& path,
                                      ConversionOptions& options, const SettingsContext& context);

} // namespace qm
