#include "settings/toolpickers.h"

#include "platform/error.h"
#include "platform/winpath.h"

#include <array>

namespace qm {
namespace {

using TextField = std::string ConversionOptions::*;

const FileFilter kAllFilesUpper{"All Files (*.*)", "*.*"};
const FileFilter kAllFiles{"All files (*.*)", "*.*"};

struct PickerDialog {
  const char* name;
  const char* title;
  std::vector<FileFilter> filters;
  bool multiSelect;
  // The option whose folder starts the dialog; none when the start folder is not taken from one.
  TextField startFrom;
  // Where the chosen path goes, and the box that shows it afterwards (if any).
  TextField store;
  TextField shownIn;
};

const PickerDialog& dialogOf(ToolPicker picker) {
  using O = ConversionOptions;
  static const std::array<PickerDialog, 6> kDialogs{{
      {"OpenDialog_vcf_left",
       "Select VirtualDub vcf file for deinterlacing video",
       {kAllFilesUpper},
       false,
       &O::VcfDeintPath,
       &O::VcfDeintPath,
       &O::Edit_vcf_deint},
      {"OpenDialog_vcf",
       "Select VirtualDub vcf file for output files without deinterlacing",
       {},
       true,
       &O::VcfSeparatePath,
       &O::VcfSeparatePath,
       &O::Edit_vcf_separate},
      {"OpenDialog_vcf_LR",
       "Select VirtualDub vcf file for output files after deinterlacing",
       {},
       true,
       &O::VcfLRPath,
       &O::VcfLRPath,
       &O::Edit_vcf_LR},
      {"OpenDialog_VD2",
       "Select the second VirtualDub.exe",
       {{"Exe Files (*.exe)", "*.exe"}, kAllFiles},
       false,
       &O::Edit_VD2,
       &O::Edit_VD2,
       nullptr},
      {"OpenDialog_ffmpeg",
       "Select ffmpeg.exe file which will be used for encoding the video files",
       {{"Exe files (*.exe)", "*.exe"}},
       false,
       nullptr,
       &O::Label_ffmpeg,
       nullptr},
      {"OpenDialog_VDub_Plugin",
       "Select VirtualDub Deshaker plugin (in VirtualDub\\Plugins directory)",
       {},
       false,
       nullptr,
       &O::Label_VDub_Plugin,
       nullptr},
  }};
  return kDialogs[static_cast<std::size_t>(picker)];
}

} // namespace

OpenDialogRequest pickerRequest(ToolPicker picker, const ConversionOptions& options,
                                const PickerFolders& folders) {
  const PickerDialog& dialog = dialogOf(picker);
  OpenDialogRequest request;
  request.name = dialog.name;
  request.title = dialog.title;
  request.filters = dialog.filters;
  request.multiSelect = dialog.multiSelect;
  if (dialog.startFrom != nullptr) {
    request.initialFolder = winpath::Folder(options.*dialog.startFrom);
  } else if (picker == ToolPicker::Ffmpeg) {
    request.initialFolder = folders.ffmpeg;
  }
  return request;
}

void checkPickedProgram(ToolPicker picker, const std::string& winPath, const HostFiles& files) {
  if (picker != ToolPicker::Ffmpeg && picker != ToolPicker::VirtualDub2) {
    return;
  }
  const auto what = files.notAWindowsProgram(winPath);
  if (!what) {
    return;
  }
  const bool ffmpeg = picker == ToolPicker::Ffmpeg;
  throw UserError(shownWithHost(files.driveMap(), winPath) + " is " + *what +
                  ", not a Windows program: the batch file, the job lists and the encode queue "
                  "start Windows programs (under Wine outside Windows). " +
                  (ffmpeg ? "Choose a Windows ffmpeg.exe built with AviSynth support "
                            "(scripts/get-encoders.sh sets one up under Wine)."
                          : "Choose the VirtualDub.exe of a second Windows VirtualDub."));
}

bool runToolPicker(ToolPicker picker, FileDialogs& dialogs, ConversionOptions& options,
                   const PickerFolders& folders, const HostFiles& files) {
  const auto chosen = dialogs.openFiles(pickerRequest(picker, options, folders));
  if (!chosen || chosen->empty()) {
    return false;
  }
  checkPickedProgram(picker, chosen->front(), files);
  const PickerDialog& dialog = dialogOf(picker);
  options.*dialog.store = chosen->front();
  if (dialog.shownIn != nullptr) {
    options.*dialog.shownIn = options.*dialog.store;
  }
  return true;
}

} // namespace qm
