#pragma once

#include "platform/hostfiles.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// What the fuzz targets share: their input as text, and a folder for the readers that go
// through HostFiles.
namespace qm::fuzz {

// The fuzz input as bytes in a string.
std::string textOf(const std::uint8_t* data, std::size_t size);

// `text` cut at every NUL byte: n NULs give n + 1 parts, empty ones included.
std::vector<std::string> splitAtNul(const std::string& text);

// Reports a broken invariant on standard error and aborts, which libFuzzer records as a crash.
[[noreturn]] void fail(const std::string& what);

// Fails with `what` unless `condition` holds.
void check(bool condition, const std::string& what);

// A temporary folder that drive C: maps to: in $QUILLMERE_FUZZ_TMPDIR when set, else under
// /dev/shm when there is one (a memory file system keeps the runs fast), else in the system's
// temporary folder. Removed at a normal exit.
class FuzzFolder {
public:
  FuzzFolder();
  ~FuzzFolder();
  FuzzFolder(const FuzzFolder&) = delete;
  FuzzFolder& operator=(const FuzzFolder&) = delete;

  const std::filesystem::path& root() const { return m_root; }
  HostFiles& files() { return m_files; }

  // Writes `text` to the file `name` in the folder and returns its Windows path "C:\<name>".
  std::string put(const std::string& name, const std::string& text);
  // The bytes of the file `name` in the folder; empty when there is none.
  std::string read(const std::string& name) const;

private:
  std::filesystem::path m_root;
  HostFiles m_files;
};

// The one folder of this process, made on first use.
FuzzFolder& fuzzFolder();

} // namespace qm::fuzz
