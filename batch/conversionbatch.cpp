#include "batch/conversionbatch.h"

#include "model/optionitems.h"

#include "batch/naming.h"
#include "batch/scriptoutput.h"
#include "handoff/afterrun.h"
#include "handoff/ffmpegbatch.h"
#include "handoff/joblist.h"
#include "model/clippair.h"
#include "model/runbuffers.h"
#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/winpath.h"
#include "stages/alignment.h"
#include "stages/blending.h"
#include "stages/framerate.h"
#include "stages/geometry.h"
#include "stages/sourcelines.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_set>

namespace qm {
namespace {

void checkChoice(int index, int count, const char* caption) {
  if (index < 0 || index >= count) {
    throw UserError("'" + std::to_string(index) + "' is not an item of \"" + caption + "\".");
  }
}

std::string leftDialogTitle(const ConversionOptions& options) {
  if (options.CheckBox_MVC_Ref) {
    return "Select original MVC video clip(s)";
  }
  switch (options.RadioGroup_Input_Format) {
  case kInputSeparate:
    return "Select left input video clip(s)/pictures";
  case kInputSideBySide:
  case kInputOverUnder:
    return "Select stereo video clip(s)/pictures";
  default:
    return "Select 2D video clip(s)/pictures";
  }
}

struct Selections {
  std::vector<std::string> left;
  std::vector<std::string> right;
};

// Shows the input dialogs; nothing when the left one is cancelled.
std::optional<Selections> selectInputs(const ConversionOptions& options, FileDialogs& dialogs,
                                       RememberedFolders& folders) {
  OpenDialogRequest leftRequest;
  leftRequest.name = "OpenDialog_L";
  leftRequest.title = leftDialogTitle(options);
  leftRequest.initialFolder = folders.PathLeft;
  leftRequest.multiSelect = true;
  auto left = dialogs.openFiles(leftRequest);
  if (!left) {
    return std::nullopt;
  }
  Selections selections{std::move(*left), {}};
  if (options.RadioGroup_Input_Format == kInputSeparate && !options.CheckBox_MVC_Ref) {
    OpenDialogRequest rightRequest;
    rightRequest.name = "OpenDialog_R";
    rightRequest.title = "Select right input video clip(s)/pictures";
    rightRequest.initialFolder = folders.PathRight;
    rightRequest.multiSelect = true;
    if (auto right = dialogs.openFiles(rightRequest); right && !right->empty()) {
      folders.RightDialogFirstFile = right->front();
      selections.right = std::move(*right);
    }
  }
  return selections;
}

LineBuffer readVcf(const HostFiles& files, const std::string& path, const char* setting) {
  if (path.empty()) {
    throw UserError("Cannot open file \"\". No file is chosen for \"" + std::string(setting) +
                    "\".");
  }
  return files.readLines(path);
}

// The video files the pair's written scripts open: its inputs (the selected pictures for
// picture import) and, with deinterlacing, the two intermediate AVI files.
void recordOpenedFiles(const ConversionOptions& options, const ClipPair& pair,
                       const Selections& selections, RunBuffers& run) {
  // A picture selection may hold many thousands of files: keep this linear.
  std::unordered_set<std::string> seen;
  const auto add = [&](const std::string& path) {
    if (seen.insert(winpath::CaseKey(path)).second) {
      run.FilesOpenedByScripts.push_back(path);
    }
  };
  if (options.RadioGroup_Import_Options == kImportPictures) {
    for (const auto& picture : selections.left) {
      add(picture);
    }
    if (options.RadioGroup_Input_Format == kInputSeparate) {
      for (const auto& picture : selections.right) {
        add(picture);
      }
    }
  } else {
    add(pair.LeftFile);
    add(pair.RightFile);
  }
  if (options.CheckBox_Output_DI) {
    add(winpath::Folder(pair.LeftFile) + pair.DeintClipL);
    add(winpath::Folder(pair.RightFile) + pair.DeintClipR);
  }
}

} // namespace

RunOutcome runConversion(const ConversionOptions& options, RunServices& services,
                         RememberedFolders& folders) {
  validateHandoffSettings(options);
  checkChoice(options.RadioGroup_Input_Format, 4, "Input Format");
  checkChoice(options.RadioGroup_Import_Options, 3, "Import options");
  checkChoice(options.RadioGroup_Output_Format, 4, "Output Format");
  // The host cuts a file name at a NUL byte, so the scripts would land under another name.
  if (options.FilePrefix.find('\0') != std::string::npos) {
    throw UserError("The file prefix holds a NUL character, which no file name can hold.");
  }

  RunBuffers run;
  run.JobListsWanted = options.CheckBox_VD_MakeJobs;
  run.BatWanted = options.CheckBox_ffmpeg_make;
  run.BatchCodePage = services.batchCodePage != 0 ? services.batchCodePage : batchFileCodePage();
  if (run.BatWanted) {
    checkBatchOptions(options, run.BatchCodePage);
  }
  const bool separateInput = options.RadioGroup_Input_Format == kInputSeparate;
  const bool pictures = options.RadioGroup_Import_Options == kImportPictures;
  if (options.CheckBox_MVC_Ref && pictures && separateInput) {
    // The right view of the pictures would come from a right selection that is never asked for.
    throw UserError("Pictures cannot be imported with \"Separate files MVC reference\" and "
                    "\"Separate L and R files\" input. Untick one of them.");
  }

  const auto selections = selectInputs(options, services.dialogs, folders);
  if (!selections) {
    RunOutcome cancelled;
    cancelled.end = RunOutcome::End::Cancelled;
    return cancelled;
  }

  const auto& left = selections->left;
  const auto& right = selections->right;
  if (run.BatWanted) {
    checkBatchNames(left, right, run.BatchCodePage);
  }
  int pairCount = static_cast<int>(left.size());
  int rightCount = static_cast<int>(right.size());
  if (rightCount == 0 && separateInput && !options.CheckBox_MVC_Ref) {
    pairCount = 0;
  }
  if (pictures && pairCount > 0) {
    pairCount = 1;
    rightCount = separateInput ? 1 : 0;
  }
  const bool pairedByPosition = pairCount == rightCount;

  if (!left.empty()) {
    folders.PathLeft = winpath::Folder(left.front());
  }
  folders.PathRight =
      pairedByPosition ? winpath::Folder(folders.RightDialogFirstFile) : folders.PathLeft;

  HostFiles& files = services.files;
  InputFileKeys inputs;
  for (const auto* selection : {&left, &right}) {
    for (const auto& file : *selection) {
      inputs.insert(winpath::CaseKey(file));
    }
  }
  if (run.JobListsWanted) {
    run.VcfDeintLines = readVcf(files, options.VcfDeintPath, "VCF for deinterlacing");
    run.VcfSeparateLines = readVcf(files, options.VcfSeparatePath, "VCF for separate output");
    run.VcfLRLines = readVcf(files, options.VcfLRPath, "VCF for LR or OU output");
  }
  run.PairCount = pairCount;
  prepareJobLists(options, run);

  RunOutcome outcome;
  outcome.pairCount = pairCount;
  ClipPair last;
  for (int i = 1; i <= pairCount; ++i) {
    ClipPair pair;
    pair.Number = i;
    const auto index = static_cast<std::size_t>(i - 1);
    pair.LeftFile = left[index];
    pair.RightFile = pairedByPosition ? right[index] : pair.LeftFile;

    if (options.CheckBox_MVC_Ref) {
      auto mvc = findMvcSeparated(files, pair.LeftFile);
      if (!mvc.found) {
        outcome.end = RunOutcome::End::MvcMissing;
        outcome.missingFile = std::move(mvc.missingFile);
        outcome.scriptsWritten = std::move(run.ScriptsWritten);
        outcome.filesOpenedByScripts = std::move(run.FilesOpenedByScripts);
        return outcome;
      }
      pair.LeftFile = std::move(mvc.leftFile);
      pair.RightFile = std::move(mvc.rightFile);
    }
    nameClipPair(options, pair);
    if (pictures) {
      setPicturePatterns(options, pair, left, right);
    }

    appendSourceLines(options, pair, run);
    appendAlignment(options, pair, run);
    appendBlending(options, pair, run);
    appendGeometry(options, pair, run);
    if (options.CheckBox_Output_DI) {
      writeScript(files, run, inputs, pair.DeintScriptPathL, pair.ScriptDeintL);
      writeScript(files, run, inputs, pair.DeintScriptPathR, pair.ScriptDeintR);
    }
    buildRateTail(options, pair, run);
    writePairScripts(options, pair, run, files, inputs);
    recordOpenedFiles(options, pair, *selections, run);

    if (run.BatWanted) {
      appendFfmpegLines(options, pair, run);
    }
    if (run.JobListsWanted) {
      appendJobs(options, pair, run);
    }
    last = std::move(pair);
    if (services.progress) {
      services.progress(i, pairCount);
    }
  }

  if (pairCount > 0) {
    outcome.launchFailures = finishRun(options, last, run, files, services.launcher).launchFailures;
  }
  outcome.scriptsWritten = std::move(run.ScriptsWritten);
  outcome.filesOpenedByScripts = std::move(run.FilesOpenedByScripts);
  return outcome;
}

} // namespace qm
