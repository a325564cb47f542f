#include "batch/conversionbatch.h"

#include "model/optionitems.h"

#include "batch/naming.h"
#include "batch/scriptoutput.h"
#include "handoff/afterrun.h"
#include "handoff/ffmpegbatch.h"
#include "handoff/handoffplan.h"
#include "handoff/joblist.h"
#include "model/clippair.h"
#include "model/runbuffers.h"
#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/filenames.h"
#include "platform/strictint.h"
#include "platform/winpath.h"
#include "stages/alignment.h"
#include "stages/blending.h"
#include "stages/framerate.h"
#include "stages/geometry.h"
#include "stages/sourcelines.h"

#include <algorithm>
#include <cctype>
#include <map>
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

// The file types of the input dialogs: those the import option reads first, all files last.
std::vector<FileFilter> inputFilters(const ConversionOptions& options) {
  const FileFilter avi{"AVI files (*.avi)", "*.avi"};
  const FileFilter video{
      "Video files (*.avi *.mp4 *.mts *.m2ts *.mkv *.mov *.mpg *.mpeg *.m2v "
      "*.ts *.vob *.wmv)",
      "*.avi *.mp4 *.mts *.m2ts *.mkv *.mov *.mpg *.mpeg *.m2v *.ts *.vob *.wmv"};
  const FileFilter pictures{"Pictures (*.png *.jpg *.jpeg *.bmp *.tif *.tiff)",
                            "*.png *.jpg *.jpeg *.bmp *.tif *.tiff"};
  const FileFilter all{"All files (*)", "*"};
  if (options.CheckBox_MVC_Ref || options.RadioGroup_Import_Options == kImportDirectShow) {
    return {video, avi, pictures, all};
  }
  if (options.RadioGroup_Import_Options == kImportPictures) {
    return {pictures, avi, video, all};
  }
  return {avi, video, pictures, all};
}

using Selections = InputFiles;

} // namespace

std::optional<InputFiles> askInputFiles(const ConversionOptions& options, FileDialogs& dialogs,
                                        RememberedFolders& folders) {
  OpenDialogRequest leftRequest;
  leftRequest.name = "OpenDialog_L";
  leftRequest.title = leftDialogTitle(options);
  leftRequest.initialFolder = folders.PathLeft;
  leftRequest.multiSelect = true;
  leftRequest.filters = inputFilters(options);
  auto left = dialogs.openFiles(leftRequest);
  if (!left) {
    return std::nullopt;
  }
  if (left->empty()) {
    // A confirmed dialog with nothing chosen: the run says there is nothing to convert.
    return Selections{};
  }
  Selections selections{std::move(*left), {}};
  if (options.RadioGroup_Input_Format == kInputSeparate && !options.CheckBox_MVC_Ref) {
    OpenDialogRequest rightRequest;
    rightRequest.name = "OpenDialog_R";
    rightRequest.title = "Select right input video clip(s)/pictures";
    // With no right folder stored yet, the right files are looked for beside the left ones.
    rightRequest.initialFolder =
        folders.PathRight.empty() ? winpath::Folder(selections.left.front()) : folders.PathRight;
    rightRequest.multiSelect = true;
    rightRequest.filters = leftRequest.filters;
    if (auto right = dialogs.openFiles(rightRequest); right && !right->empty()) {
      folders.RightDialogFirstFile = right->front();
      selections.right = std::move(*right);
    }
  }
  return selections;
}

namespace {

// VirtualDub reads and writes a .vcf file as ANSI text, in the code page of its job lists.
LineBuffer readVcf(const HostFiles& files, const std::string& path, const char* setting,
                   int codePage) {
  if (path.empty()) {
    throw UserError("Cannot open file \"\". No file is chosen for \"" + std::string(setting) +
                    "\".");
  }
  return LineBuffer::fromText(storedText(files.readText(path, HostFiles::kMaxVcfBytes), codePage));
}

// A final size below 1 would make AviSynth resize to nothing or to a negative size.
void checkFinalSize(const ConversionOptions& options) {
  if (!options.CheckBox_change_final_HV) {
    return;
  }
  for (const auto& [caption, text] :
       {std::pair{"Final H", &options.Edit_final_H}, std::pair{"Final V", &options.Edit_final_V}}) {
    // A text that is no number is refused where the size is written, with the usual message.
    try {
      if (parseStrictInt(*text) >= 1) {
        continue;
      }
    } catch (const UserError&) {
      continue;
    }
    throw UserError("\"" + std::string(caption) + "\" is " + *text +
                    ", but a final size must be 1 or more. Change it or turn off \"Change final "
                    "size\".");
  }
}

// The video files the pair's written scripts open: its inputs (the selected pictures for
// picture import) and, with deinterlacing, the two intermediate AVI files.
void recordOpenedFiles(const ConversionOptions& options, const ClipPair& pair,
                       const Selections& selections, RunBuffers& run) {
  // A picture selection may hold many thousands of files: keep this linear.
  std::unordered_set<std::string> seen;
  const auto add = [&](const std::string& path) {
    if (seen.insert(filenames::WindowsKey(path)).second) {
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

// Stops the run at `pair` when its clips have too few frames for its time shift, as far as
// the front end can count them.
void checkFrameCounts(const ConversionOptions& options, const RunServices& services,
                      const ClipPair& pair) {
  if (!services.pairFrameCounts) {
    return;
  }
  const std::int64_t offset = timeShiftOffset(options, pair);
  if (offset == 0) {
    return;
  }
  const long long atMost = (offset > 0 ? offset : -offset) + 2;
  if (const auto counts = services.pairFrameCounts(pair, atMost)) {
    checkShiftedLengths(pair, offset, counts->first, counts->second, atMost);
  }
}

} // namespace

std::vector<std::string> importWarnings(const ConversionOptions& options,
                                        const std::vector<std::string>& opened) {
  if (options.RadioGroup_Import_Options != kImportAviSource) {
    return {};
  }
  std::vector<std::string> others;
  for (const std::string& path : opened) {
    const std::string name = winpath::Name(path);
    if (winpath::CaseKey(name.substr(winpath::NoExt(name).size())) != winpath::CaseKey(".avi")) {
      others.push_back(path);
    }
  }
  if (others.empty()) {
    return {};
  }
  const std::size_t more = others.size() - 1;
  const std::string rest = more == 0   ? std::string()
                           : more == 1 ? std::string(" (nor is 1 more)")
                                       : " (nor are " + std::to_string(more) + " more)";
  return {"AVISource will open \"" + others.front() + "\", which is not an .avi file" + rest +
          ": if AviSynth cannot open it, choose \"DirectShowSource\" under \"Import options\" "
          "(Input.Import Options=1)."};
}

namespace {

struct Pairing {
  int pairCount = 0;
  bool pairedByPosition = false;
};

// Runs every pair's steps into `run`, each pair's scripts into `plan`; nothing is written.
// Returns the missing MVC-separated file that ended the pairs early, if one did; `last` is the
// last pair done.
std::optional<std::string> runPairs(const RunRequest& request, HostFiles& files,
                                    const Pairing& pairing, const InputFileKeys& inputs,
                                    RunBuffers& run, HandoffPlan& plan, ClipPair& last) {
  const ConversionOptions& options = request.options;
  const RunServices& services = request.services;
  const Selections& selections = request.inputs;
  const auto& left = selections.left;
  const auto& right = selections.right;
  const bool pictures = options.RadioGroup_Import_Options == kImportPictures;
  prepareJobLists(options, run);
  for (int i = 1; i <= pairing.pairCount; ++i) {
    ClipPair pair;
    pair.Number = i;
    const auto index = static_cast<std::size_t>(i - 1);
    pair.LeftFile = left[index];
    pair.RightFile = pairing.pairedByPosition ? right[index] : pair.LeftFile;

    if (options.CheckBox_MVC_Ref) {
      auto mvc = findMvcSeparated(files, pair.LeftFile);
      if (!mvc.found) {
        return std::move(mvc.missingFile);
      }
      pair.LeftFile = std::move(mvc.leftFile);
      pair.RightFile = std::move(mvc.rightFile);
      for (const auto* file : {&pair.LeftFile, &pair.RightFile}) {
        filenames::CheckQuotable(*file);
        filenames::CheckWindowsName(*file);
      }
    }
    nameClipPair(options, pair);
    // The pair's own offset is found on the pictures the source lines will open.
    if (pictures) {
      setPicturePatterns(options, pair, left, right);
    }
    if (services.pairOffset) {
      pair.Offset = services.pairOffset(pair);
    }

    appendSourceLines(options, pair, run);
    appendAlignment(options, pair, run);
    checkFrameCounts(options, services, pair);
    appendBlending(options, pair, run);
    appendGeometry(options, pair, run);
    if (options.CheckBox_Output_DI) {
      planScript(plan, run, files, inputs, i, pair.DeintScriptPathL, pair.ScriptDeintL);
      planScript(plan, run, files, inputs, i, pair.DeintScriptPathR, pair.ScriptDeintR);
    }
    buildRateTail(options, pair, run);
    addPairScripts(options, pair, run, files, inputs, plan);
    recordOpenedFiles(options, pair, selections, run);

    if (run.BatWanted) {
      appendFfmpegLines(options, pair, run);
    }
    if (run.JobListsWanted) {
      appendJobs(options, pair, run);
    }
    last = std::move(pair);
  }
  return std::nullopt;
}

std::string fileCount(std::size_t count, const char* side) {
  return std::to_string(count) + " " + side + (count == 1 ? " file" : " files");
}

// How the chosen files pair up.
Pairing pairingOf(const ConversionOptions& options, const InputFiles& inputs) {
  const bool separateInput = options.RadioGroup_Input_Format == kInputSeparate;
  const bool pictures = options.RadioGroup_Import_Options == kImportPictures;
  Pairing pairing;
  pairing.pairCount = static_cast<int>(inputs.left.size());
  int rightCount = static_cast<int>(inputs.right.size());
  if (rightCount == 0 && separateInput && !options.CheckBox_MVC_Ref) {
    pairing.pairCount = 0;
  }
  if (pictures && pairing.pairCount > 0) {
    pairing.pairCount = 1;
    rightCount = separateInput ? 1 : 0;
  }
  pairing.pairedByPosition = pairing.pairCount == rightCount;
  return pairing;
}

// What is there where the encode queue's encodes write, looked for as Wine and Windows open
// the outputs: in any letter case.
void findExistingOutputs(const RunPlan& plan, const HostFiles& files, PlanCheck& check) {
  for (const std::string& output : encodeOutputs(plan.handoff.jobs)) {
    if (const auto found = files.openedAs(output)) {
      check.existingOutputs.push_back(found->path);
      check.replacedOutputs.emplace(output, found->path);
      if (found->link && !check.link) {
        check.link = found->path;
      }
    }
  }
}

} // namespace

std::string mvcMissingMessage(const std::string& missingFile) {
  return "The separated files of an MVC clip are missing: \"" + missingFile + "\" was not found.";
}

std::string existingOutputsMessage(const std::vector<std::string>& outputs) {
  std::string text = "The encode queue would write over " +
                     std::string(outputs.size() == 1 ? "a file that exists" : "files that exist") +
                     ":";
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    text += (i == 0 ? " \"" : ", \"") + outputs[i] + "\"";
  }
  return text + ".";
}

int runBatchCodePage(const RunServices& services) {
  return services.batchCodePage != 0 ? services.batchCodePage : batchFileCodePage();
}

int runScriptCodePage(const RunServices& services) {
  return services.scriptCodePage != 0 ? services.scriptCodePage : ansiCodePage();
}

void checkRunOptions(const ConversionOptions& options, int batchCodePage) {
  validateHandoffSettings(options);
  checkChoice(options.RadioGroup_Input_Format, 4, "Input Format");
  checkChoice(options.RadioGroup_Import_Options, 3, "Import Options");
  checkChoice(options.RadioGroup_Output_Format, 4, "Output Format");
  // The host cuts a file name at a NUL byte, so the scripts would land under another name.
  if (options.FilePrefix.find('\0') != std::string::npos) {
    throw UserError("The file prefix holds a NUL character, which no file name can hold.");
  }
  checkFinalSize(options);
  if (options.CheckBox_Deshake) {
    // The pass scripts load the plug-in by this name, between double quotes.
    filenames::CheckQuotable(options.Label_VDub_Plugin);
  }
  if (options.CheckBox_ffmpeg_make) {
    checkBatchOptions(options, batchCodePage);
  }
  const bool separateInput = options.RadioGroup_Input_Format == kInputSeparate;
  const bool pictures = options.RadioGroup_Import_Options == kImportPictures;
  if (options.CheckBox_MVC_Ref && pictures && separateInput) {
    // The right view of the pictures would come from a right selection that is never asked for.
    throw UserError("Pictures cannot be imported with \"Separate files MVC reference\" and "
                    "\"Separate L and R files\" input. Untick one of them.");
  }
}

void checkInputNames(const ConversionOptions& options, const InputFiles& inputs,
                     int batchCodePage) {
  if (options.CheckBox_ffmpeg_make) {
    checkBatchNames(inputs.left, inputs.right, batchCodePage);
  }
}

void rememberFolders(const ConversionOptions& options, const InputFiles& inputs,
                     RememberedFolders& folders) {
  if (!inputs.left.empty()) {
    folders.PathLeft = winpath::Folder(inputs.left.front());
  }
  folders.PathRight = pairingOf(options, inputs).pairedByPosition
                          ? winpath::Folder(folders.RightDialogFirstFile)
                          : folders.PathLeft;
}

RunPlan planRun(const RunRequest& request, HostFiles& files) {
  const ConversionOptions& options = request.options;
  const RunServices& services = request.services;
  const auto& left = request.inputs.left;
  const auto& right = request.inputs.right;
  const bool separateInput = options.RadioGroup_Input_Format == kInputSeparate;
  const bool pictures = options.RadioGroup_Import_Options == kImportPictures;
  const Pairing pairing = pairingOf(options, request.inputs);

  files.beginRun();
  InputFileKeys inputs(files);
  for (const auto* selection : {&left, &right}) {
    for (const auto& file : *selection) {
      // Every chosen name ends up between double quotes in a script.
      filenames::CheckQuotable(file);
      filenames::CheckWindowsName(file);
      inputs.add(file);
    }
  }
  RunPlan plan;
  RunBuffers& run = plan.run;
  run.JobListsWanted = options.CheckBox_VD_MakeJobs;
  run.BatWanted = options.CheckBox_ffmpeg_make;
  run.BatchCodePage = runBatchCodePage(services);
  run.ScriptCodePage = runScriptCodePage(services);
  run.PairCount = pairing.pairCount;
  plan.pairCount = pairing.pairCount;
  plan.otherReads = services.filesRead;
  if (run.JobListsWanted) {
    run.VcfDeintLines =
        readVcf(files, options.VcfDeintPath, "VCF for deinterlacing", run.ScriptCodePage);
    run.VcfSeparateLines =
        readVcf(files, options.VcfSeparatePath, "VCF for separate output", run.ScriptCodePage);
    run.VcfLRLines =
        readVcf(files, options.VcfLRPath, "VCF for LR or OU output", run.ScriptCodePage);
    plan.otherReads.insert(plan.otherReads.end(),
                           {options.VcfDeintPath, options.VcfSeparatePath, options.VcfLRPath});
  }

  // Separate input pairs the two selections by position: with no right file there is nothing to
  // pair, and with unequal counts a left file would have to stand in for its own right view.
  if (separateInput && !options.CheckBox_MVC_Ref) {
    if (right.empty()) {
      throw UserError("Nothing to convert: \"Separate L and R files\" input needs the right "
                      "files too, and none was chosen.");
    }
    if (!pictures && left.size() != right.size()) {
      throw UserError("\"Separate L and R files\" input pairs the left and right files in "
                      "their order and needs as many of each, but " +
                      fileCount(left.size(), "left") + " and " + fileCount(right.size(), "right") +
                      " were chosen. Nothing was converted.");
    }
  }

  // Every pair's steps, then the hand-off, into one plan.
  plan.handoff.start = request.start;
  ClipPair last;
  plan.missingFile = runPairs(request, files, pairing, inputs, run, plan.handoff, last);
  if (!plan.missingFile && pairing.pairCount > 0) {
    planHandoff(options, last, run, files, plan.handoff);
  }
  return plan;
}

PlanCheck checkPlan(const ConversionOptions& options, const RunPlan& plan, const HostFiles& files,
                    ProgramHost host) {
  PlanCheck check;
  const auto refusal = [&check](const auto& step) {
    try {
      step();
    } catch (const UserError& error) {
      check.refusals.emplace_back(error.what());
    }
  };
  const bool complete = !plan.missingFile && plan.pairCount > 0;
  if (complete) {
    refusal([&] { checkEncoderPrograms(options, plan.handoff, files, host); });
    refusal([&] { checkHandoffPlan(plan.handoff, plan.run, files, plan.otherReads); });
  }
  if (!check.refusals.empty()) {
    return check;
  }
  // One lock for every writer: a second run stops here while another one writes these files,
  // encodes from them or to them.
  refusal([&] {
    check.locks = std::make_shared<FileLocks>(filesToLock(plan.handoff, plan.run, files));
  });
  if (check.refusals.empty() && complete && plan.handoff.start == EncoderStart::Queue) {
    findExistingOutputs(plan, files, check);
  }
  return check;
}

void writePlan(const RunPlan& plan, HostFiles& files,
               const std::function<void(const std::string& path)>& written,
               const std::function<void(int pair)>& pairDone) {
  writeHandoffPlan(plan.handoff, files, pairDone, [&written](const PlannedFile& file) {
    if (written) {
      written(file.path);
    }
  });
}

} // namespace qm
