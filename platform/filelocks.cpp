#include "platform/filelocks.h"

#include "platform/error.h"

#include <cstdint>
#include <cstdio>
#include <set>

namespace qm {
namespace {

// FNV-1a, 64 bits, as 16 hex digits: a short file name for any key.
std::string hashName(const std::string& key) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.lock", static_cast<unsigned long long>(hash));
  return name;
}

} // namespace

void FileLocks::refuseFolder(const std::filesystem::path& folder, const std::string& why) {
  throw UserError("Cannot use the folder of the encode locks \"" + folder.string() + "\". " + why);
}

void FileLocks::refuseHeld(const std::string& shown, const std::string& text) {
  const std::string holder = text.substr(0, text.find_first_not_of("0123456789"));
  throw UserError("Cannot encode to \"" + shown + "\": another run of Quillmere" +
                  (holder.empty() ? std::string() : " (process " + holder + ")") +
                  " encodes to it now. Nothing was written. Wait until that run has ended, or "
                  "cancel it.");
}

FileLocks::Held::~Held() = default;

FileLocks::FileLocks(const std::vector<File>& files) {
  const std::filesystem::path folder = lockFolder();
  std::set<std::string> names;
  for (const File& file : files) {
    const std::string name = hashName(file.key);
    if (names.insert(name).second) {
      m_held.push_back(lock(folder / name, file.shown));
    }
  }
}

FileLocks::~FileLocks() = default;

} // namespace qm
