#pragma once

#include "model/conversionoptions.h"

namespace qm {

// How a run hands its files to the encoders once they are written.
enum class EncoderStart {
  None,   // it starts nothing
  Launch, // it starts the batch file and VirtualDub, as their "Execute" boxes ask
  Queue,  // the encode queue encodes what it made
};

// The encoders a run over `options` hands its files to when they run as `start`: the batch
// file (ffmpeg) and VirtualDub's job lists. With EncoderStart::Queue each one whose files the
// run makes; with EncoderStart::Launch each one whose files it makes and whose "Execute" box is
// ticked. This is the one place that decides it: the plan's starts, the checks of
// quillmere-cli's --encode and --wait, the line of what the next Convert does and the enabled
// "Execute" boxes read it.
struct EncoderStarts {
  bool batchFile = false;
  bool virtualDub = false;

  bool any() const { return batchFile || virtualDub; }
};
EncoderStarts encoderStarts(const ConversionOptions& options, EncoderStart start);

// How the window's "Convert files" hands on its files under `options`: to the encode queue
// with "Encode with the queue", else started the usual way.
EncoderStart windowStart(const ConversionOptions& options);

} // namespace qm
