#pragma once

#include <filesystem>
#include <string_view>

namespace qm {

// The disk operations a file write is made of. HostFiles goes through this interface, so a test
// can make any one of them fail and check that no file is ever left half-written.
class DiskWrites {
public:
  virtual ~DiskWrites() = default;

  // Creates the file at `path`, which must not exist yet, and writes `text` into it. Throws
  // std::system_error; with errc::file_exists when something is already there.
  virtual void createFile(const std::filesystem::path& path, std::string_view text) = 0;
  // Renames `from` to `to`, replacing `to`. Throws std::system_error.
  virtual void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
};

// The real disk.
DiskWrites& systemDiskWrites();

} // namespace qm
