/*
 * Chooses what a view script opens and answers two option questions that other stages branch on.
 * inputSourceLine always opens the raw input. viewSourceLine opens the deinterlaced intermediate
 * when deinterlacing is on. viewClipFolder returns the folder of whichever clip that is, so
 * callers can build a relative prefix for viewSourceLine.
 */
#include "stages/viewsource.h"

#include "model/optionitems.h"

#include "platform/winpath.h"
#include "stages/sourcelines.h"

namespace qm {

std::string inputSourceLine(const ConversionOptions& options, const ClipPair& pair, View view,
                            const std::string& folderPrefix) {
  return view == View::Left ? leftInputLine(options, pair, folderPrefix)
                            : rightInputLine(options, pair, folderPrefix);
}

std::string viewSourceLine(const ConversionOptions& options, const ClipPair& pair, View view,
                           const std::string& folderPrefix) {
  if (!options.CheckBox_Output_DI) {
    return inputSourceLine(options, pair, view, folderPrefix);
  }
  // The caller's prefix must lead to the intermediate script's folder, since the intermediate AVI
  // lies there.
  return aviSourceLine(folderPrefix + (view == View::Left ? pair.DeintClipL : pair.DeintClipR));
}

std::string viewClipFolder(const ConversionOptions& options, const ClipPair& pair, View view) {
  const bool left = view == View::Left;
  if (options.CheckBox_Output_DI) {
    // VirtualDub writes each intermediate AVI next to the script it renders.
    return winpath::Folder(left ? pair.DeintScriptPathL : pair.DeintScriptPathR);
  }
  return winpath::Folder(left ? pair.LeftFile : pair.RightFile);
}

bool hasSound(const ConversionOptions& options) {
  // Every import option except pictures counts as carrying sound.
  return options.RadioGroup_Import_Options != kImportPictures;
}

bool splitsOneFile(const ConversionOptions& options, const ClipPair& pair) {
  // A side-by-side input with the same path on both sides gives true; two different files in that
  // format give false.
  return (options.RadioGroup_Input_Format == kInputSideBySide ||
          options.RadioGroup_Input_Format == kInputOverUnder) &&
         winpath::SamePath(pair.LeftFile, pair.RightFile);
}

} // namespace qm
