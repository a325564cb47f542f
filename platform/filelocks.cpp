#include "platform/filelocks.h"

#include "platform/error.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

namespace qm {
namespace {

const char* const kHeader = "quillmere-locks 1\n";
// The same length: the lock file of a run whose started programs hold it (shareWithStarted;
// written by the system's share()).
const char* const kSharedHeader = "quillmere-locks S\n";
// The line of a program started for the run: "program <process id> <creation time>" (no hash
// line starts so: it holds no letter past "f").
const char* const kProgramLine = "program ";

// How long a run waits for locks that only started programs hold before it stops: such a
// program that has just ended leaves its lock a moment later, when its watcher ends.
constexpr auto kStartedProgramsGrace = std::chrono::seconds(2);

// A file of `files` (by its index) held by another run, and that run's process.
struct Conflict {
  std::size_t index;
  std::string holder;
  bool started = false; // held only by the programs the run started
};

// Each hash of `ours` (sorted, with the index of its first file) that a lock file of another run
// holds: the first of them in the order of the files, with the run's process id.
void findHeld(const std::vector<std::pair<std::uint64_t, std::size_t>>& ours,
              const std::string& text, std::optional<Conflict>& first) {
  const bool shared = text.starts_with(kSharedHeader);
  if (!text.starts_with(kHeader) && !shared) {
    return;
  }
  std::size_t at = std::char_traits<char>::length(kHeader);
  const auto line = [&]() -> std::string_view {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view found(text.data() + at, end - at);
    at = end + 1;
    return found;
  };
  const std::string holder(line());
  while (at < text.size()) {
    const std::string_view hex = line();
    std::uint64_t hash = 0;
    const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), hash, 16);
    if (error != std::errc() || end != hex.data() + hex.size()) {
      continue;
    }
    const auto found = std::lower_bound(ours.begin(), ours.end(), std::pair{hash, std::size_t{0}});
    if (found == ours.end() || found->first != hash) {
      continue;
    }
    if (!first || found->second < first->index) {
      first = Conflict{found->second, holder, shared && (!first || first->started)};
    } else if (!shared) {
      first->started = false;
    }
  }
}

} // namespace

void FileLocks::refuseFolder(const std::filesystem::path& folder, const std::string& why) {
  throw UserError("Cannot use the folder of the encode locks \"" + folder.string() + "\". " + why);
}

FileLocks::Held::~Held() = default;

std::uint64_t FileLocks::keyHash(const std::string& key) {
  // FNV-1a, 64 bits: the same on every system and in every build.
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

FileLocks::FileLocks(const std::vector<File>& files) {
  std::vector<std::pair<std::uint64_t, std::size_t>> ours;
  ours.reserve(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    ours.emplace_back(keyHash(files[i].key), i);
  }
  std::sort(ours.begin(), ours.end());
  // One entry per hash, with the first file that has it.
  ours.erase(std::unique(ours.begin(), ours.end(),
                         [](const auto& a, const auto& b) { return a.first == b.first; }),
             ours.end());
  std::string text = kHeader + std::to_string(processId()) + "\n";
  text.reserve(text.size() + ours.size() * 17);
  for (const auto& [hash, index] : ours) {
    char hex[24];
    const int n =
        std::snprintf(hex, sizeof hex, "%016llx\n", static_cast<unsigned long long>(hash));
    text.append(hex, static_cast<std::size_t>(n));
  }

  const std::filesystem::path folder = lockFolder();
  std::unique_ptr<Held> whole;
  std::optional<Conflict> held;
  const auto until = std::chrono::steady_clock::now() + kStartedProgramsGrace;
  for (;;) {
    whole = lockWhole(folder);
    held.reset();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      if (!name.ends_with(".lock")) {
        continue;
      }
      if (const auto other = readHeld(entry.path())) {
        findHeld(ours, *other, held);
      }
    }
    if (error) {
      refuseFolder(folder, error.message());
    }
    if (!held || !held->started || std::chrono::steady_clock::now() >= until) {
      break;
    }
    whole.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (held) {
    const File& file = files[held->index];
    const std::string holder =
        held->holder.empty() || held->holder.find_first_not_of("0123456789") != std::string::npos
            ? std::string()
            : " (process " + held->holder + ")";
    if (file.use == Use::Encode) {
      throw UserError("Cannot encode to \"" + file.shown + "\": another run of Quillmere" + holder +
                      " encodes to it now. Nothing was written. Wait until that run has ended, "
                      "or cancel it.");
    }
    throw UserError("Cannot write \"" + file.shown + "\": another run of Quillmere" + holder +
                    " uses it now (it writes it, or its encoders read or write it). Nothing was "
                    "written. Wait until that run has ended, or cancel it.");
  }
  static std::atomic<unsigned> counter{0};
  m_held = hold(
      folder / ("run-" + std::to_string(processId()) + "-" + std::to_string(counter++) + ".lock"),
      text);
}

FileLocks::~FileLocks() = default;

int FileLocks::shareWithStarted() {
  return share(*m_held, kSharedHeader);
}

void FileLocks::noteStarted(std::uint32_t processId, std::uint64_t created) {
  const std::lock_guard lock(m_appending);
  append(*m_held, kProgramLine + std::to_string(processId) + " " + std::to_string(created) + "\n");
}

std::vector<std::pair<std::uint32_t, std::uint64_t>> FileLocks::startedIn(const std::string& text) {
  std::vector<std::pair<std::uint32_t, std::uint64_t>> started;
  const std::string prefix = std::string("\n") + kProgramLine;
  for (std::size_t at = text.find(prefix); at != std::string::npos;
       at = text.find(prefix, at + 1)) {
    const char* begin = text.data() + at + prefix.size();
    const char* const end = text.data() + text.size();
    std::uint32_t id = 0;
    std::uint64_t created = 0;
    auto read = std::from_chars(begin, end, id);
    if (read.ec != std::errc() || read.ptr == end || *read.ptr != ' ') {
      continue;
    }
    read = std::from_chars(read.ptr + 1, end, created);
    if (read.ec == std::errc() && read.ptr != end && *read.ptr == '\n') {
      started.emplace_back(id, created);
    }
  }
  return started;
}

} // namespace qm
