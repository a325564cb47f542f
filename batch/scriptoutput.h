#pragma once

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

// Writes `lines` whole to the Windows path `path`, in code page run.ScriptCodePage, and records
// it in run.ScriptsWritten; while run.Planning, only records it. While planning, throws UserError
// when `path` is one of `inputs`, was recorded before, is a name the lines that hold it cannot
// carry, or the code page cannot express a character of `lines`; otherwise "Cannot create file
// ..." when the file cannot be written.
void writeScript(HostFiles& files, RunBuffers& run, const InputFileKeys& inputs,
                 const std::string& path, const LineBuffer& lines);

// The last script step of a pair: merges the rate tail into the output scripts, adds the colour
// line, builds the Deshaker pass scripts, writes the scripts the output format and Reverse L-R
// choose, then empties the pair's nine buffers. A write that fails throws UserError; the files
// written before stay.
void writePairScripts(const ConversionOptions& options, ClipPair& pair, RunBuffers& run,
                      HostFiles& files, const InputFileKeys& inputs);

} // namespace qm
