#include "model/deshakenames.h"

#include "model/optionitems.h"
#include "platform/winpath.h"

namespace qm {

bool writesDeshakerPasses(const ConversionOptions& options) {
  return options.CheckBox_Deshake && (options.RadioGroup_Output_Format == kOutputSeparate ||
                                      options.RadioGroup_Output_Format == kOutputMono);
}

bool deshakesBothAlike(const ConversionOptions& options) {
  return options.CheckBox_Deshake && options.CheckBox_Deshake_Alike &&
         options.RadioGroup_Output_Format == kOutputSeparate;
}

std::string DeshakeName(const std::string& scriptPath, int pass) {
  return winpath::Folder(scriptPath) + "Deshake_" + std::to_string(pass) + "_" +
         winpath::Name(scriptPath);
}

std::string DeshakerLogPath(const std::string& leftScript, const std::string& scriptPath) {
  return winpath::Folder(leftScript) + "Deshaker_" + winpath::NoExt(winpath::Name(scriptPath)) +
         ".log";
}

} // namespace qm
