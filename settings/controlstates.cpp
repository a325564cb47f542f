#include "settings/controlstates.h"

#include "model/encoderstarts.h"
#include "model/optionitems.h"

#include <cstring>

namespace qm {

bool ControlState::operator==(const ControlState& other) const {
  return std::strcmp(control, other.control) == 0 && enabled == other.enabled &&
         visible == other.visible;
}

std::vector<ControlState> dependentControlStates(const ConversionOptions& o) {
  const bool finalSize = o.CheckBox_change_final_HV;
  // The queue replaces both starts: with it on, neither "Execute" box does anything.
  const bool launches = windowStart(o) == EncoderStart::Launch;
  const EncoderStarts made = encoderStarts(o, EncoderStart::Queue);
  const bool startFfmpeg = made.batchFile && launches;
  const bool startVirtualDub = made.virtualDub && launches;
  const bool userRate = o.RadioGroup_FrameRates == kRateUserDefined;
  const bool pictures = o.RadioGroup_Import_Options == kImportPictures;
  // Only separate output stabilises the two views apart, so only there can they be made alike.
  const bool separateOutput = o.RadioGroup_Output_Format == kOutputSeparate;
  return {
      {"Edit_final_H", finalSize},
      {"Edit_final_V", finalSize},
      {"Edit_Blur", finalSize},
      {"CheckBox_Execute_ffmpeg", startFfmpeg},
      {"CheckBox_Execute_VD", startVirtualDub},
      {"CheckBox_2VD", o.CheckBox_VD_MakeJobs},
      {"Edit_FR_Num", userRate},
      {"Edit_FR_Den", userRate},
      {"Label_picture_FR", true, pictures},
      {"Edit_import_picture_FR", true, pictures},
      {"CheckBox_Deshake_Alike", separateOutput},
  };
}

} // namespace qm
