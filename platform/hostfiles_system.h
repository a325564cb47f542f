#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// What hostfiles.cpp shares with the system's own half (hostfiles_posix.cpp,
// hostfiles_windows.cpp), and what it asks of that half.
namespace qm::hostfiles {

// The system's words for the errno value `error`.
std::string reason(int error);
// Throws UserError "Cannot open file <shown>. <why>".
[[noreturn]] void cannotOpenShown(const std::string& shown, const std::string& why);

// Why a file is not read: a pipe or a device, which could keep the reader waiting, or a file
// above the size its kind may have.
inline constexpr const char* kPipe = "It is a pipe, not a file: reading it could wait for ever.";
inline constexpr const char* kDevice = "It is a device, not a file: reading it might never end.";
std::string tooLarge(std::uintmax_t maxBytes);

long long currentProcessId();

// False only when no process `pid` runs: a process that runs (or that this user may not look
// at) may still be writing its temporary file.
bool mayStillRun(long long pid);

// The file may be written by this user. On Windows the read-only attribute says so; elsewhere
// access() is asked besides the permission bits.
bool writeAllowed(const std::filesystem::path& host);

// The length of a name as the host's file system counts it, and what it counts.
struct NameLength {
  std::size_t length;
  const char* unit;
};
NameLength nameLength(const std::filesystem::path& name);

// A key that names the file at `host` whatever path reaches it ("I" <volume> ":" <index>);
// nothing when the file cannot be asked.
std::optional<std::string> fileIndexKey(const std::filesystem::path& host);

} // namespace qm::hostfiles
