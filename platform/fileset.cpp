#include "platform/fileset.h"

#include <functional>

namespace qm {
namespace {

std::size_t hashOf(const std::string& key) {
  return std::hash<std::string>{}(key);
}

} // namespace

void FileSet::add(const std::string& winPath) {
  const auto keys = m_files->identityKeys(winPath);
  std::size_t entry = m_entries.size();
  for (const auto& key : keys) {
    if (const auto found = m_index.find(hashOf(key)); found != m_index.end()) {
      entry = found->second;
      break;
    }
  }
  if (entry == m_entries.size()) {
    m_entries.push_back({winPath, 0});
  }
  ++m_entries[entry].count;
  for (const auto& key : keys) {
    m_index.emplace(hashOf(key), entry);
  }
}

const FileSet::Entry* FileSet::find(const std::string& winPath) const {
  return findKeys(m_files->identityKeys(winPath));
}

const FileSet::Entry* FileSet::findKeys(const std::vector<std::string>& keys) const {
  for (const auto& key : keys) {
    if (const auto found = m_index.find(hashOf(key)); found != m_index.end()) {
      return &m_entries[found->second];
    }
  }
  return nullptr;
}

} // namespace qm
