/*
 * Connects the layout load and save commands to the file dialogs and the settings file. Each
 * command builds a named dialog request with the shared layout filters. Only when the user picks a
 * file does it hand the path to LoadSettings or SaveSettings.
 */
#include "settings/layout.h"

namespace qm {
namespace {

// Both dialogs take this list, so a filter added here reaches load and save alike.
std::vector<FileFilter> layoutFilters() {
  return {{"Layout files (*.lay)", "*.lay"}, {"All files (*.*)", "*.*"}};
}

} // namespace

std::optional<std::vector<std::string>> LoadLayout(FileDialogs& dialogs, const HostFiles& files,
                                                   ConversionOptions& options,
                                                   const SettingsContext& context,
                                                   PickerFolders& pickers) {
  OpenDialogRequest request;
  request.name = "OpenDialog_LoadLayout";
  request.title = "Select the layout file";
  request.filters = layoutFilters();
  const auto chosen = dialogs.openFiles(request);
  // An empty selection counts as a cancel; of several chosen files only the first is loaded.
  if (!chosen || chosen->empty()) {
    return std::nullopt;
  }
  return LoadSettings(files, chosen->front(), options, context, pickers);
}

bool SaveLayout(FileDialogs& dialogs, HostFiles& files, const ConversionOptions& options) {
  SaveDialogRequest request;
  request.name = "SaveDialog_SaveLayout";
  request.title = "Select filename for saving the current layout";
  request.filters = layoutFilters();
  request.defaultExtension = "lay";
  const auto chosen = dialogs.saveFile(request);
  if (!chosen) {
    return false;
  }
  SaveSettings(files, *chosen, options);
  return true;
}

} // namespace qm
