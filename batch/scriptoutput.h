#pragma once

#include "handoff/handoffplan.h"
#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "model/runbuffers.h"
#include "platform/fileset.h"
#include "platform/hostfiles.h"
#include "platform/linebuffer.h"

#include <string>
#include <unordered_set>

namespace qm {

// The chosen input files of a run: no script may replace one.
using InputFileKeys = FileSet;

// The last script step of a pair: merges the rate tail into the output scripts, adds the colour
// line, builds the Deshaker pass scripts, adds the scripts the output format and Reverse L-R
// choose to `plan` (see planScript), then empties the pair's nine buffers.
void addPairScripts(const ConversionOptions& options, ClipPair& pair, RunBuffers& run,
                    const HostFiles& files, const InputFileKeys& inputs, HandoffPlan& plan);

} // namespace qm
