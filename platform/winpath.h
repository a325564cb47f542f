#pragma once

#include <string>
#include <vector>

// Helpers for Windows paths held as text. Every path inside the core is a Windows path, since
// every path it writes is read by Windows programs. Hand-written, because the exact result on
// edge cases (trailing separators, drive colons, dots in folder names) ends up in scripts.
namespace qm::winpath {

// The part of `p` up to and including its last backslash or colon; empty when there is none.
std::string Folder(const std::string& p);
// The part of `p` after its last backslash or colon.
std::string Name(const std::string& p);
// `n` without its extension: from the last "." after the last backslash or colon to the end.
std::string NoExt(const std::string& n);
// NoExt(`n`) followed by `e`.
std::string WithExt(const std::string& n, const std::string& e);

// The drive of `p`: "X:" for a drive letter, "\\server\share" for a network path, else empty.
std::string Drive(const std::string& p);
// True when both drives are equal without regard to letter case.
bool SameDrive(const std::string& a, const std::string& b);
// `p` with its ASCII letters in lower case: a key under which drive letters, extensions and other
// ASCII names that differ only in letter case are equal (see filenames::WindowsKey for paths).
std::string CaseKey(std::string p);
// True when Windows resolves the two paths to one file: equal after "." and "..", repeated
// separators and the dots and blanks that end a name, without regard to letter case (accented
// letters included); see filenames::WindowsKey.
bool SamePath(const std::string& a, const std::string& b);

// Whether the dots and blanks that end a name stay part of it, or go as Windows drops them.
enum class NameEnds { Kept, Dropped };

// The names of `path` after its drive, split at each character of `separators`, as Windows
// resolves them: empty names and "." left out, ".." taking away the name before it (none above
// the root). With NameEnds::Dropped a name first loses the dots and blanks it ends in ("." and
// ".." excepted).
std::vector<std::string> ResolvedNames(const std::string& path, const std::string& separators,
                                       NameEnds ends);

// The folder `toFolder` as seen from `fromFolder` (both folders, with or without a trailing
// backslash): "" when they are the same folder, "..\" for each folder to leave and each folder
// name to enter followed by a backslash; when the drives differ, `toFolder` itself with a
// trailing backslash (added unless it ends in a backslash or a colon, or is empty). Folder names
// are compared without regard to letter case.
std::string RelativeFolder(const std::string& fromFolder, const std::string& toFolder);

// True for a path with a drive letter and a backslash after it ("C:\..."), or a network path.
bool IsAbsolute(const std::string& p);

} // namespace qm::winpath
