// Times the lock step of a run of N pairs (default 100,000): the keys of each pair's script,
// output and log (HostFiles::lockKey), the locks taken, a second run of N other pairs taken
// beside them (it reads the first run's lock file), and both released. Runs with at most 1,024
// open files, the usual default, and checks that the lock folder is empty at the end.
// Usage: bench_locks [pairs]
#include "platform/drivemap.h"
#include "platform/filelocks.h"
#include "platform/hostfiles.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<qm::FileLocks::File> pairFiles(const qm::HostFiles& files, int first, int pairs) {
  std::vector<qm::FileLocks::File> locked;
  locked.reserve(static_cast<std::size_t>(pairs) * 3);
  for (int i = first; i < first + pairs; ++i) {
    const std::string stem = "C:\\clips\\clip" + std::to_string(i) + "_LR";
    locked.push_back({stem + ".mp4", files.lockKey(stem + ".mp4"), qm::FileLocks::Use::Encode});
    for (const std::string& path : {stem + ".avs.log", stem + ".avs"}) {
      locked.push_back({path, files.lockKey(path), qm::FileLocks::Use::Write});
    }
  }
  return locked;
}

} // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 100000;
  const rlimit limit{1024, 1024};
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
    std::perror("setrlimit");
    return 1;
  }
  const auto root = std::filesystem::temp_directory_path() /
                    ("quillmere-bench-locks-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "clips");
  std::filesystem::create_directories(root / "runtime");
  ::setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
  qm::DriveMap map = qm::DriveMap::empty();
  map.map('C', root);
  const qm::HostFiles files(map);
  int status = 0;
  try {
    auto start = std::chrono::steady_clock::now();
    const auto first = pairFiles(files, 0, pairs);
    const auto second = pairFiles(files, pairs, pairs);
    std::printf("keys of %d pairs (%zu files): %.2f s\n", pairs, first.size(),
                secondsSince(start) / 2);
    start = std::chrono::steady_clock::now();
    auto held = std::make_unique<qm::FileLocks>(first);
    std::printf("locks taken: %.2f s\n", secondsSince(start));
    start = std::chrono::steady_clock::now();
    auto beside = std::make_unique<qm::FileLocks>(second);
    std::printf("locks of a second run beside them: %.2f s\n", secondsSince(start));
    start = std::chrono::steady_clock::now();
    held.reset();
    beside.reset();
    std::printf("released: %.3f s\n", secondsSince(start));
    std::size_t left = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(root / "runtime" / "quillmere-locks")) {
      ++left;
    }
    std::printf("files left in the lock folder: %zu\n", left);
    status = left == 0 ? 0 : 1;
  } catch (const std::exception& error) {
    std::printf("failed: %s\n", error.what());
    status = 1;
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory: %ld kB\n", usage.ru_maxrss);
  std::filesystem::remove_all(root);
  return status;
}
