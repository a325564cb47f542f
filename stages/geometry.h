#pragma once

#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "model/runbuffers.h"
#include "platform/linebuffer.h"
#include "stages/viewsource.h"

namespace qm {

// Aspect resize, split of stereo input, deinterlace-intermediate lines, mirrors, stacking, blur and
// final size. Fills ScriptDeintL and ScriptDeintR; the run writes them when deinterlacing is on.
// Only appends lines to the pair's buffers (and the run's); throws UserError for an option
// that does not parse.
void appendGeometry(const ConversionOptions& options, ClipPair& pair, RunBuffers& run);

// The lines that cut `view`'s half out of a side-by-side or over-under input frame; empty for the
// other input formats.
LineBuffer viewSplitLines(const ConversionOptions& options, View view);

} // namespace qm
