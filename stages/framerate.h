#pragma once

#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "model/runbuffers.h"

namespace qm {

// The frame-rate tail of the pair's scripts: repeated or skipped frames, output rate and pitch, in
// ScriptRate. Only appends lines to the pair's buffers (and the run's); throws UserError for an
// option that does not parse or a user-defined rate that cannot be played.
void buildRateTail(const ConversionOptions& options, ClipPair& pair, RunBuffers& run);

// Throws UserError when "User defined" output rate is chosen with a numerator or denominator of 0
// or below, which AviSynth cannot play.
void checkUserFrameRate(const ConversionOptions& options);

} // namespace qm
