/*
 * Builds the AviSynth lines that open a pair's inputs. inputLine picks the import function, and
 * the left and right wrappers feed it that side's bare name, picture pattern and numbers.
 * appendSourceLines then gives each of the four scripts exactly one opening line. With
 * deinterlacing on, the view scripts open the intermediate AVI instead of the input.
 */
#include "stages/sourcelines.h"

#include "model/optionitems.h"

namespace qm {
namespace {

std::string inputLine(const ConversionOptions& options, const std::string& file,
                      const std::string& pattern, long long first, long long last) {
  // Any import value other than DirectShow or pictures falls through to AVISource.
  switch (options.RadioGroup_Import_Options) {
  case kImportDirectShow:
    return "DirectShowSource(\"" + file + "\")";
  case kImportPictures:
    // For pictures `file` is ignored: the pattern goes in without the folder prefix, and the frame
    // rate text is inserted as typed.
    return "ImageSource(\"" + pattern + "\", " + std::to_string(first) + " , " +
           std::to_string(last) + " , " + options.Edit_import_picture_FR + ")";
  default:
    return aviSourceLine(file);
  }
}

} // namespace

std::string aviSourceLine(const std::string& file) {
  return "AVISource(\"" + file + "\")";
}

std::string leftInputLine(const ConversionOptions& options, const ClipPair& pair,
                          const std::string& folderPrefix) {
  return inputLine(options, folderPrefix + pair.LeftFileName, pair.PicturePatternL,
                   pair.FirstPictureL, pair.LastPictureL);
}

std::string rightInputLine(const ConversionOptions& options, const ClipPair& pair,
                           const std::string& folderPrefix) {
  return inputLine(options, folderPrefix + pair.RightFileName, pair.PicturePatternR,
                   pair.FirstPictureR, pair.LastPictureR);
}

void appendSourceLines(const ConversionOptions& options, ClipPair& pair, RunBuffers& /*run*/) {
  // The intermediate scripts lie in their input's folder, so they name it bare.
  pair.ScriptDeintL.add(leftInputLine(options, pair, ""));
  pair.ScriptDeintR.add(rightInputLine(options, pair, ""));
  if (options.CheckBox_Output_DI) {
    // VirtualDub writes each intermediate AVI beside its intermediate script.
    pair.ScriptL.add(aviSourceLine(pair.LeftDirFromViewL + pair.DeintClipL));
    pair.ScriptR.add(aviSourceLine(pair.RightDirFromViewR + pair.DeintClipR));
  } else {
    // Without deinterlacing, each view script opens the input itself through the folder prefix
    // that leads from its own folder to the input's.
    pair.ScriptL.add(leftInputLine(options, pair, pair.LeftDirFromViewL));
    pair.ScriptR.add(rightInputLine(options, pair, pair.RightDirFromViewR));
  }
}

} // namespace qm
