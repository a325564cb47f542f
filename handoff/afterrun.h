#pragma once

#include "handoff/handoffplan.h"
#include "model/clippair.h"
#include "model/conversionoptions.h"
#include "model/runbuffers.h"
#include "platform/filelocks.h"
#include "platform/fileset.h"
#include "platform/hostfiles.h"
#include "platform/jobprocess.h"

#include <string>
#include <vector>

namespace qm {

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

// Whether a run over `options` hands anything to an encoder that `start` starts: with
// EncoderStart::Queue, when it makes the batch file or job lists; with EncoderStart::Launch,
// when it makes and starts one of them.
bool startsAnEncoder(const ConversionOptions& options, EncoderStart start);

// Checks, before the first file of `plan` is written, that every encoder it starts or queues is
// there: ffmpeg for the started batch file (with no location set, an ffmpeg.exe in a folder of
// commandSearchFolders()) or the queue's ffmpeg jobs (a location must be set), and each VirtualDub
// it starts or queues. Throws UserError naming the encoder, the setting that places it (as the
// window and quillmere-cli name it) and its Windows path with the host file it maps to. With
// ProgramHost::Wine each must be a Windows program as well (HostFiles::notAWindowsProgram).
void checkEncoderPrograms(const ConversionOptions& options, const HandoffPlan& plan,
                          const HostFiles& files, ProgramHost host = ProgramHost::Wine);

// Checks `plan`, the plan of `run`, before its first file is written: no script is one of
// `otherReads` (the .vcf files and the files the front end read); no file of the hand-off (batch
// file, job lists, histogram script, the queue's job scripts), no log of an encoder it starts or
// queues and no encoder output is an input, a script of the run, or one of `otherReads`, each
// compared as a file; nothing but a regular file is where a file of the plan or a log goes, and no
// name of one is longer than the host takes; every such name can stand in the lines that hold it;
// ffmpeg and VirtualDub do not write one file. Throws UserError naming the file.
void checkHandoffPlan(const HandoffPlan& plan, const RunBuffers& run, const HostFiles& files,
                      const std::vector<std::string>& otherReads);

// The files that the run of `plan` (over `run`) locks before its first file, in this order: the
// outputs of the encoders it starts or queues (FileLocks::Use::Encode), their logs, the other
// files those encoders write and read again (the Deshaker logs of their passes; with colour
// matching the histograms), then every file the run writes, which its encoders read (its
// scripts, the batch file, the job lists, the histogram script, the queue's job scripts).
std::vector<FileLocks::File> filesToLock(const HandoffPlan& plan, const RunBuffers& run,
                                         const HostFiles& files);

} // namespace qm
