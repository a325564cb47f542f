#pragma once

#include "model/conversionoptions.h"
#include "platform/dialogs.h"
#include "platform/hostfiles.h"
#include "settings/settingsfile.h"
#include "settings/toolpickers.h"

#include <optional>
#include <string>
#include <vector>

namespace qm {

// "Load Layout": shows OpenDialog_LoadLayout through `dialogs` and loads the chosen layout file
// into `options` as LoadSettings does. Nothing when the user cancels, else the messages of the
// load. The preset fill that follows a load is the caller's (fillPresetFields).
std::optional<std::vector<std::string>> LoadLayout(FileDialogs& dialogs, const HostFiles& files,
                                                   ConversionOptions& options,
                                                   const SettingsContext& context,
                                                   PickerFolders& pickers);

// "Save Layout": shows SaveDialog_SaveLayout through `dialogs` and saves `options` into the
// chosen file as SaveSettings does, without asking before writing into an existing file.
// Returns false when the user cancels.
bool SaveLayout(FileDialogs& dialogs, HostFiles& files, const ConversionOptions& options);

} // namespace qm
