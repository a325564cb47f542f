#pragma once

#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "model/runbuffers.h"
#include "platform/linebuffer.h"
#include "stages/viewsource.h"

#include <cstdint>

namespace qm {

// Clip alignment: time-shift between the views, the pair's histogram block, colour match, audio cut
// and field lines. Only appends lines to the pair's buffers (and the run's); throws UserError for
// an option that does not parse, or for a user-defined output rate that cannot be played.
void appendAlignment(const ConversionOptions& options, ClipPair& pair, RunBuffers& run);

// The offset of `pair`'s time shift, in frames: its own offset text, else Edit_Offset's (0 when
// empty). Throws UserError as appendAlignment does for a text that is no integer.
std::int64_t timeShiftOffset(const ConversionOptions& options, const ClipPair& pair);

// Refuses the time shift `offset` of `pair` when a view has too few frames for it (`leftFrames`
// and `rightFrames`; a count equal to `atLeast` may be more): the view that drops its first
// |offset| frames must have more than |offset|, the view whose last |offset| frames are cut at
// least |offset| + 2 (its Trim line reads a last frame of 0 as the whole clip, a negative one as
// a frame count). Throws UserError naming the pair and both counts.
void checkShiftedLengths(const ClipPair& pair, std::int64_t offset, long long leftFrames,
                         long long rightFrames, long long atLeast);

// The lines appendAlignment gives `view`'s script that act on its picture and sound, in order:
// time-shift, audio cut and fields (everything but the colour match). Throws as appendAlignment.
LineBuffer viewAlignmentLines(const ConversionOptions& options, const ClipPair& pair, View view);

} // namespace qm
