#include "fuzz/fuzzsupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qm::fuzz {
namespace {

// $QUILLMERE_FUZZ_TMPDIR when set (fuzz/run.sh sets one that it removes afterwards, also when
// a crash kept a target from cleaning up), else /dev/shm, else the system's temporary folder.
std::filesystem::path parentFolder() {
  if (const char* chosen = std::getenv("QUILLMERE_FUZZ_TMPDIR"); chosen && *chosen) {
    return chosen;
  }
  std::error_code ec;
  const std::filesystem::path shm = "/dev/shm";
  return std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
}

std::filesystem::path makeFolder() {
  const auto parent = parentFolder();
  std::string pattern = (parent / "quillmere-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    fail("cannot make a temporary folder in " + parent.string());
  }
  return pattern;
}

DriveMap driveC(const std::filesystem::path& root) {
  DriveMap map = DriveMap::empty();
  map.map('C', root);
  return map;
}

} // namespace

std::string textOf(const std::uint8_t* data, std::size_t size) {
  return size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data), size);
}

std::vector<std::string> splitAtNul(const std::string& text) {
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == '\0') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

void fail(const std::string& what) {
  std::fprintf(stderr, "broken invariant: %s\n", what.c_str());
  std::abort();
}

void check(bool condition, const std::string& what) {
  if (!condition) {
    fail(what);
  }
}

FuzzFolder::FuzzFolder() : m_root(makeFolder()), m_files(driveC(m_root)) {}

FuzzFolder::~FuzzFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(m_root, ignored);
}

std::string FuzzFolder::put(const std::string& name, const std::string& text) {
  std::ofstream out(m_root / name, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) {
    fail("cannot write the input file " + (m_root / name).string());
  }
  return "C:\\" + name;
}

std::string FuzzFolder::read(const std::string& name) const {
  std::ifstream in(m_root / name, std::ios::binary);
  std::ostringstream text;
  if (in) {
    text << in.rdbuf();
  }
  return text.str();
}

FuzzFolder& fuzzFolder() {
  static FuzzFolder folder;
  return folder;
}

} // namespace qm::fuzz
