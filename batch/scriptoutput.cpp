#include "batch/scriptoutput.h"

#include "model/deshakenames.h"
#include "model/optionitems.h"

#include "handoff/afterrun.h"
#include "platform/error.h"
#include "platform/filenames.h"
#include "platform/winpath.h"

#include <functional>

namespace qm {
namespace {

using winpath::Folder;
using winpath::Name;

// "ConvertTo" + the colour item's caption; empty for "Don't change" and for no item selected.
std::string colourLine(const ConversionOptions& options) {
  if (options.ComboBox_Colour < 1 || options.ComboBox_Colour >= kColourItems) {
    return {};
  }
  return "ConvertTo" + colourItemCaption(options.ComboBox_Colour);
}

void appendColour(LineBuffer& script, const std::string& colour) {
  if (!colour.empty()) {
    script.add(colour);
  }
}

// Builds the pass scripts from `view` and writes them at the Deshake names of `scriptPath`, both
// reading and writing `log`; with `analyse` false only pass 2, which stabilises `view` with the
// motion another view's pass 1 wrote to `log`.
void writePassScripts(const ConversionOptions& options, ClipPair& pair, RunBuffers& run,
                      HostFiles& files, const InputFileKeys& inputs, const LineBuffer& view,
                      const std::string& scriptPath, const std::string& log, bool analyse) {
  const std::string plugin =
      "LoadVirtualDubPlugin (\"" + options.Label_VDub_Plugin + "\", \"deshaker\", preroll=0)";
  const std::string colour = colourLine(options);
  const auto build = [&](LineBuffer& pass, const std::string& part1) {
    pass.clear();
    pass.addAll(view);
    pass.add("ConvertToRGB32");
    pass.add(plugin);
    pass.add("deshaker(" + part1 + log + options.DeshakePart2 + ")");
    appendColour(pass, colour);
  };
  if (analyse) {
    build(pair.ScriptDeshake1, options.DeshakePart1a);
  }
  build(pair.ScriptDeshake2, options.DeshakePart1b);
  if (analyse) {
    writeScript(files, run, inputs, DeshakeName(scriptPath, 1), pair.ScriptDeshake1);
  }
  writeScript(files, run, inputs, DeshakeName(scriptPath, 2), pair.ScriptDeshake2);
}

void writePassScripts(const ConversionOptions& options, ClipPair& pair, RunBuffers& run,
                      HostFiles& files, const InputFileKeys& inputs, const LineBuffer& view,
                      const std::string& scriptPath) {
  writePassScripts(options, pair, run, files, inputs, view, scriptPath,
                   DeshakerLogPath(pair.ScriptPathL, scriptPath), true);
}

void clearBuffers(ClipPair& pair) {
  for (LineBuffer* buffer :
       {&pair.ScriptL, &pair.ScriptR, &pair.ScriptDeintL, &pair.ScriptDeintR, &pair.ScriptLR,
        &pair.ScriptOU, &pair.ScriptRate, &pair.ScriptDeshake1, &pair.ScriptDeshake2}) {
    *buffer = LineBuffer();
  }
}

} // namespace

void writeScript(HostFiles& files, RunBuffers& run, const InputFileKeys& inputs,
                 const std::string& path, const LineBuffer& lines) {
  // AviSynth reads a script in the ANSI code page: a name it cannot express stops the planning
  // pass.
  const LineBuffer text = scriptLines(lines, run, path);
  // The checks run in the planning pass, before the first file of the run is written; the
  // writing pass repeats the same steps on the same names.
  if (run.Planning) {
    filenames::CheckQuotable(path);
    filenames::CheckWindowsName(path);
    const auto keys = files.identityKeys(path);
    // An input may well be a script itself (m.avs, a_L.avs): replacing it would lose the
    // user's file, whichever spelling of its path leads there.
    if (inputs.findKeys(keys) != nullptr) {
      throw UserError("Cannot create file \"" + path +
                      "\". It is one of the chosen input files, and writing it would destroy it.");
    }
    // Two inputs of one run can lead to the same script (a.avi and a.mts in one folder): the
    // second would silently replace the first pair's script.
    bool again = false;
    for (const auto& key : keys) {
      again = !run.ScriptKeysWritten.insert(std::hash<std::string>{}(key)).second || again;
    }
    if (again) {
      throw UserError("Cannot create file \"" + path +
                      "\". This run has already written it for another input, and writing it "
                      "again would replace it. Rename one of the inputs or convert them in "
                      "separate runs.");
    }
  } else {
    files.writeLines(path, text);
  }
  run.ScriptsWritten.push_back(path);
}

void writePairScripts(const ConversionOptions& options, ClipPair& pair, RunBuffers& run,
                      HostFiles& files, const InputFileKeys& inputs) {
  for (LineBuffer* script : {&pair.ScriptL, &pair.ScriptR, &pair.ScriptLR, &pair.ScriptOU}) {
    script->addAll(pair.ScriptRate);
  }
  const std::string colour = colourLine(options);
  const bool reverse = options.CheckBox_Reverse_LR;
  // Reverse L-R means the other view in every case, with or without the Deshaker.
  const LineBuffer& firstView = reverse ? pair.ScriptR : pair.ScriptL;

  switch (options.RadioGroup_Output_Format) {
  case kOutputSeparate:
    if (deshakesBothAlike(options)) {
      // The view written as the left output is analysed; the other is stabilised with its
      // motion, so neither eye moves against the other.
      const std::string log = DeshakerLogPath(pair.ScriptPathL, pair.ScriptPathL);
      writePassScripts(options, pair, run, files, inputs, firstView, pair.ScriptPathL, log, true);
      writePassScripts(options, pair, run, files, inputs, reverse ? pair.ScriptL : pair.ScriptR,
                       pair.ScriptPathR, log, false);
    } else if (options.CheckBox_Deshake) {
      // The left view's pass scripts first, each view at the names of the file it belongs to.
      writePassScripts(options, pair, run, files, inputs, pair.ScriptL,
                       reverse ? pair.ScriptPathR : pair.ScriptPathL);
      writePassScripts(options, pair, run, files, inputs, pair.ScriptR,
                       reverse ? pair.ScriptPathL : pair.ScriptPathR);
    } else {
      appendColour(pair.ScriptL, colour);
      appendColour(pair.ScriptR, colour);
      writeScript(files, run, inputs, pair.ScriptPathL, firstView);
      writeScript(files, run, inputs, pair.ScriptPathR, reverse ? pair.ScriptL : pair.ScriptR);
    }
    break;
  case kOutputMono:
    if (options.CheckBox_Deshake) {
      writePassScripts(options, pair, run, files, inputs, firstView, pair.ScriptPathL);
    } else {
      appendColour(pair.ScriptL, colour);
      appendColour(pair.ScriptR, colour);
      writeScript(files, run, inputs, pair.ScriptPathL, firstView);
    }
    break;
  case kOutputSideBySide:
    appendColour(pair.ScriptLR, colour);
    writeScript(files, run, inputs, pair.ScriptPathLR, pair.ScriptLR);
    break;
  case kOutputOverUnder:
    appendColour(pair.ScriptOU, colour);
    writeScript(files, run, inputs, pair.ScriptPathOU, pair.ScriptOU);
    break;
  default:
    break;
  }
  clearBuffers(pair);
}

} // namespace qm
