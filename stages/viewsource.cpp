#include "stages/viewsource.h"

#include "platform/winpath.h"

namespace qm {
namespace {

constexpr int kImportDirectShow = 1;
constexpr int kImportPictures = 2;

std::string pictureLine(const ConversionOptions& options, const ClipPair& pair, View view) {
  const bool left = view == View::Left;
  return "ImageSource(\"" + (left ? pair.PicturePatternL : pair.PicturePatternR) + "\", " +
         std::to_string(left ? pair.FirstPictureL : pair.FirstPictureR) + " , " +
         std::to_string(left ? pair.LastPictureL : pair.LastPictureR) + " , " +
         options.Edit_import_picture_FR + ")";
}

} // namespace

std::string inputSourceLine(const ConversionOptions& options, const ClipPair& pair, View view,
                            const std::string& folderPrefix) {
  if (options.RadioGroup_Import_Options == kImportPictures) {
    return pictureLine(options, pair, view);
  }
  const std::string& name = view == View::Left ? pair.LeftFileName : pair.RightFileName;
  const char* function =
      options.RadioGroup_Import_Options == kImportDirectShow ? "DirectShowSource" : "AVISource";
  return std::string(function) + "(\"" + folderPrefix + name + "\")";
}

std::string viewSourceLine(const ConversionOptions& options, const ClipPair& pair, View view,
                           const std::string& folderPrefix) {
  if (!options.CheckBox_Output_DI) {
    return inputSourceLine(options, pair, view, folderPrefix);
  }
  const std::string& clip = view == View::Left ? pair.DeintClipL : pair.DeintClipR;
  return "AVISource(\"" + folderPrefix + clip + "\")";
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
  return options.RadioGroup_Import_Options != kImportPictures;
}

} // namespace qm
