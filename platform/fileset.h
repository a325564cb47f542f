#pragma once

#include "platform/hostfiles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace qm {

// A set of files, compared as the host resolves them rather than as text: two Windows paths
// are the same file when one of their HostFiles::identityKeys is equal (another spelling, letter
// case as Windows folds it, a linked folder, another drive mapped to the same folder, a hard
// link). Each file keeps the first path it was added under and how often it was added.
class FileSet {
public:
  explicit FileSet(const HostFiles& files) : m_files(&files) {}

  struct Entry {
    std::string path; // as first added
    int count = 0;
  };

  void add(const std::string& winPath);
  // The entry of the file `winPath` names; null when it is not in the set.
  const Entry* find(const std::string& winPath) const;
  // The same, for the keys HostFiles::identityKeys gave for a path.
  const Entry* findKeys(const std::vector<std::string>& keys) const;

private:
  const HostFiles* m_files;
  std::vector<Entry> m_entries;
  // The 64-bit hash of each identity key -> its entry: a run may hold hundreds of thousands of
  // files, and a hash collision could only refuse a run, never let one through.
  std::unordered_map<std::size_t, std::size_t> m_index;
};

} // namespace qm
