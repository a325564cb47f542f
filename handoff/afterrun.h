#pragma once

#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "model/runbuffers.h"
#include "platform/fileset.h"
#include "platform/hostfiles.h"
#include "platform/launcher.h"

#include <string>
#include <vector>

namespace qm {

struct AfterRunResult {
  // One message per start that failed; the files stay written.
  std::vector<std::string> launchFailures;
};

// `lines` of the AviSynth script `path` as AviSynth reads them: in code page run.ScriptCodePage.
// Throws UserError naming `path`, the character and the code page when one has no form there.
LineBuffer scriptLines(const LineBuffer& lines, const RunBuffers& run, const std::string& path);

// Where what the started batch file prints goes (where it has no console of its own): beside
// the batch file, with the extension ".log".
std::string batchLogPath(const ClipPair& last);
// The same for a started VirtualDub `virtualDub`: "VirtualDub.log" beside its job list.
std::string virtualDubLogPath(const std::string& virtualDub);

// Checks, at the start of a run and before any dialog or file, the settings the hand-off will
// need (for job lists: a full folder for the first VirtualDub, and for the second one when it is
// used, in a folder of its own; for the batch file: ffmpeg's location, its parameters and the
// video extension on one line, and no double quote in a name). Throws UserError naming the
// setting.
void validateHandoffSettings(const ConversionOptions& options);

// What starts the encoders once the run's files are written.
enum class EncoderStart {
  None,   // nothing
  Launch, // the batch file and VirtualDub, as the options ask (finishRun)
  Queue,  // the encode queue (planEncodeJobs)
};

// Whether a run over `options` hands anything to an encoder that `start` starts: with
// EncoderStart::Queue, when it makes the batch file or job lists; with EncoderStart::Launch,
// when it makes and starts one of them.
bool startsAnEncoder(const ConversionOptions& options, EncoderStart start);

// Checks a planned run (see checkPlannedRun) before its first file is written: every encoder
// that `start` starts is there. With EncoderStart::Queue: ffmpeg for the batch file's calls and
// the VirtualDubs of the job lists' jobs; with EncoderStart::Launch: the ffmpeg that the started
// batch file calls (with no location set, an ffmpeg.exe in a folder of commandSearchFolders())
// and the started VirtualDubs. Throws UserError naming the encoder, the setting that places it
// (as the window and quillmere-cli name it) and its Windows path with the host file it maps to.
void checkEncoderPrograms(const ConversionOptions& options, const RunBuffers& run,
                          const HostFiles& files, EncoderStart start);

// The most characters the Windows command interpreter reads in one line of a batch file.
constexpr std::size_t kMaxBatchLine = 8191;

// Checks a planned run (its steps done with run.Planning, nothing written) before its first
// file is written: no script is one of `otherReads` (the .vcf files and the files the front end
// read), and no file the run writes after its pairs (batch file, job lists, histogram script,
// with `startsEncoders` the encoders' log files, and `queueFiles`, the log and script files of the
// encode queue) and no encoder output is an input, a script
// of the run, or one of `otherReads`, each compared as a file; the batch file and the job lists
// do not write one file twice; nothing but a regular file is where a script or such a file
// goes, and no name of one is longer than the host takes; every such name can stand in the lines
// that hold it; no
// batch-file line is longer than kMaxBatchLine. Throws UserError naming the file. `last` is the
// run's last pair.
void checkPlannedRun(const ConversionOptions& options, const ClipPair& last, RunBuffers& run,
                     const HostFiles& files, const std::vector<std::string>& otherReads,
                     bool startsEncoders, const std::vector<std::string>& queueFiles);

// The after-run steps of a run that processed at least one pair and passed checkPlannedRun, in
// their order: the batch file, the job lists, the histogram script, then the starts the options
// ask for (none when `launcher` is null): the batch file, then VirtualDub; with deinterlacing and
// both asked for, VirtualDub first and the batch file once it has ended (its scripts read what
// VirtualDub deinterlaces). `last` is the run's last pair. A failed write throws
// UserError and nothing after it happens; a failed start is collected and the remaining starts
// still happen.
AfterRunResult finishRun(const ConversionOptions& options, const ClipPair& last, RunBuffers& run,
                         HostFiles& files, Launcher* launcher);

} // namespace qm
