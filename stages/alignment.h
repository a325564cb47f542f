#pragma once

#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "model/runbuffers.h"
#include "platform/linebuffer.h"
#include "stages/viewsource.h"

namespace qm {

// Clip alignment: time-shift between the views, the pair's histogram block, colour match, audio cut
// and field lines. Only appends lines to the pair's buffers (and the run's); throws UserError for
// an option that does not parse, or for a user-defined output rate that cannot be played.
void appendAlignment(const ConversionOptions& options, ClipPair& pair, RunBuffers& run);

// The lines appendAlignment gives `view`'s script that act on its picture and sound, in order:
// time-shift, audio cut and fields (everything but the colour match). Throws as appendAlignment.
LineBuffer viewAlignmentLines(const ConversionOptions& options, const ClipPair& pair, View view);

} // namespace qm
