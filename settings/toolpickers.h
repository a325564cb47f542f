#pragma once

#include "model/conversionoptions.h"
#include "platform/dialogs.h"
#include "platform/hostfiles.h"

#include <string>

namespace qm {

// Start folders of the pickers that do not follow a stored option. The window keeps one for its
// whole life; only a settings or layout load changes it.
struct PickerFolders {
  std::string ffmpeg; // Windows folder with its trailing separator; empty lets the dialog choose
};

// The six pickers that only store the path of the file the user picks.
enum class ToolPicker {
  VcfDeint,       // Button1, "VCF for deinterlacing"
  VcfSeparate,    // Button2, "VCF for separate output"
  VcfLR,          // Button3, "VCF for LR or OU output"
  VirtualDub2,    // Button4, "VirtualDub #2"
  Ffmpeg,         // Button5, "Select ffmpeg.exe"
  DeshakerPlugin, // Button_VDub_Plugin, "Deshaker vdf plugin"
};

// The open dialog that `picker` shows for the current `options` and `folders`.
OpenDialogRequest pickerRequest(ToolPicker picker, const ConversionOptions& options,
                                const PickerFolders& folders);

// Shows the dialog of `picker` through `dialogs` and stores the first chosen file where that
// picker keeps it (a .vcf path also in its box). Returns false, changing nothing, on cancel.
// A program picked for ffmpeg or the second VirtualDub that is there in `files` but is not a
// Windows program (a Linux program, a script, a folder) is refused: UserError naming the file,
// what it is and what to choose instead, and nothing changes.
bool runToolPicker(ToolPicker picker, FileDialogs& dialogs, ConversionOptions& options,
                   const PickerFolders& folders, const HostFiles& files);

// Throws that UserError when `winPath`, chosen for the program of `picker`, is there in `files`
// and is not a Windows program; nothing for the pickers of other files.
void checkPickedProgram(ToolPicker picker, const std::string& winPath, const HostFiles& files);

} // namespace qm
