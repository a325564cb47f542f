#include "model/encoderstarts.h"

namespace qm {

EncoderStarts encoderStarts(const ConversionOptions& options, EncoderStart start) {
  switch (start) {
  case EncoderStart::None:
    return {};
  case EncoderStart::Queue:
    return {options.CheckBox_ffmpeg_make, options.CheckBox_VD_MakeJobs};
  case EncoderStart::Launch:
    return {options.CheckBox_ffmpeg_make && options.CheckBox_Execute_ffmpeg,
            options.CheckBox_VD_MakeJobs && options.CheckBox_Execute_VD};
  }
  return {};
}

EncoderStart windowStart(const ConversionOptions& options) {
  return options.CheckBox_Encode_Queue ? EncoderStart::Queue : EncoderStart::Launch;
}

} // namespace qm
