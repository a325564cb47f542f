#include "batch/scriptoutput.h"

#include "model/deshakenames.h"
#include "model/optionitems.h"

#include "handoff/handoffplan.h"
#include "platform/error.h"
#include "platform/filenames.h"
#include "platform/winpath.h"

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

// Builds the pass scripts from `view` and plans them at the Deshake names of `scriptPath`, both
// reading and writing `log`; with `analyse` false only pass 2, which stabilises `view` with the
// motion another view's pass 1 wrote to `log`.
void addPassScripts(const ConversionOptions& options, ClipPair& pair, RunBuffers& run,
                    const HostFiles& files, const InputFileKeys& inputs, HandoffPlan& plan,
                    const LineBuffer& view, const std::string& scriptPath, const std::string& log,
                    bool analyse) {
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
    planScript(plan, run, files, inputs, pair.Number, DeshakeName(scriptPath, 1),
               pair.ScriptDeshake1);
  }
  planScript(plan, run, files, inputs, pair.Number, DeshakeName(scriptPath, 2),
             pair.ScriptDeshake2);
}

void addPassScripts(const ConversionOptions& options, ClipPair& pair, RunBuffers& run,
                    const HostFiles& files, const InputFileKeys& inputs, HandoffPlan& plan,
                    const LineBuffer& view, const std::string& scriptPath) {
  addPassScripts(options, pair, run, files, inputs, plan, view, scriptPath,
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

void addPairScripts(const ConversionOptions& options, ClipPair& pair, RunBuffers& run,
                    const HostFiles& files, const InputFileKeys& inputs, HandoffPlan& plan) {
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
      addPassScripts(options, pair, run, files, inputs, plan, firstView, pair.ScriptPathL, log,
                     true);
      addPassScripts(options, pair, run, files, inputs, plan, reverse ? pair.ScriptL : pair.ScriptR,
                     pair.ScriptPathR, log, false);
    } else if (options.CheckBox_Deshake) {
      // The left view's pass scripts first, each view at the names of the file it belongs to.
      addPassScripts(options, pair, run, files, inputs, plan, pair.ScriptL,
                     reverse ? pair.ScriptPathR : pair.ScriptPathL);
      addPassScripts(options, pair, run, files, inputs, plan, pair.ScriptR,
                     reverse ? pair.ScriptPathL : pair.ScriptPathR);
    } else {
      appendColour(pair.ScriptL, colour);
      appendColour(pair.ScriptR, colour);
      planScript(plan, run, files, inputs, pair.Number, pair.ScriptPathL, firstView);
      planScript(plan, run, files, inputs, pair.Number, pair.ScriptPathR,
                 reverse ? pair.ScriptL : pair.ScriptR);
    }
    break;
  case kOutputMono:
    if (options.CheckBox_Deshake) {
      addPassScripts(options, pair, run, files, inputs, plan, firstView, pair.ScriptPathL);
    } else {
      appendColour(pair.ScriptL, colour);
      appendColour(pair.ScriptR, colour);
      planScript(plan, run, files, inputs, pair.Number, pair.ScriptPathL, firstView);
    }
    break;
  case kOutputSideBySide:
    appendColour(pair.ScriptLR, colour);
    planScript(plan, run, files, inputs, pair.Number, pair.ScriptPathLR, pair.ScriptLR);
    break;
  case kOutputOverUnder:
    appendColour(pair.ScriptOU, colour);
    planScript(plan, run, files, inputs, pair.Number, pair.ScriptPathOU, pair.ScriptOU);
    break;
  default:
    break;
  }
  clearBuffers(pair);
}

} // namespace qm
