#pragma once

#include "platform/drivemap.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qm {

// The arguments the program was started with, in UTF-8, the program's name first. On Windows
// they are taken from the UTF-16 command line: the narrow `argv` has passed through the ANSI
// code page, which loses every character it lacks.
std::vector<std::string> programArguments(int argc, char** argv);

// A reader that went away (quillmere-cli ... | head) makes a write fail, which the caller
// reports, instead of ending the program on the spot with its encodes left behind.
void keepRunningWhenReaderCloses();

// Whether standard output is a pipe whose reader has gone (quillmere-cli keys | head -1), as
// opposed to a write that failed otherwise (a full disk).
bool standardOutputReaderGone();

// Whether this program's standard error is a terminal (where a progress line may be redrawn).
bool standardErrorIsTerminal();

// The signals that cancel a long wait of the command line: Ctrl+C, and where the system has them,
// a request to end (kill, timeout) and the end of the terminal.
std::vector<int> cancelSignals();

// `path` made absolute against the current folder; throws UserError naming `path` when the
// current folder is gone (deleted while the program runs or before it started).
std::filesystem::path absoluteHostPath(const std::string& path);

// The Windows form of the path argument `arg`: a Windows path as it is (on Windows, one in a
// folder that `map` names as a drive takes that drive's name), any other path made absolute and
// turned through `map`; nothing when it is empty or no drive of `map` holds it. Throws UserError
// when the current folder is gone and `arg` is relative, or when a name of the host path would
// read differently in its Windows form (filenames::CheckHostName).
std::optional<std::string> windowsFormOf(const std::string& arg, const DriveMap& map);

// The halves of windowsFormOf that differ by system, one source each.
namespace commandline_system {
// The Windows form of `arg`, a Windows path.
std::string formOfWindowsPath(const std::string& arg, const DriveMap& map);
// Throws UserError when a name of the absolute host path `host` would read differently in its
// Windows form; nothing to check where host paths are Windows paths.
void checkHostName(const std::filesystem::path& host);
} // namespace commandline_system

} // namespace qm
