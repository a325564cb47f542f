#pragma once

#include "platform/diskwrites.h"
#include "platform/drivemap.h"
#include "platform/linebuffer.h"

#include <functional>
#include <string>

namespace qm {

// The disk, seen through Windows paths. Every file is written whole and atomically: the text
// goes to a temporary file in the same folder, which is then renamed over the target, so a
// failed write never leaves a half-written file and the earlier file stays as it was.
class HostFiles {
public:
  explicit HostFiles(DriveMap driveMap, DiskWrites& writes = systemDiskWrites());

  const DriveMap& driveMap() const { return m_driveMap; }

  bool exists(const std::string& winPath) const;
  // The whole file; throws UserError "Cannot open file \"<winPath>\". <reason>".
  std::string readText(const std::string& winPath) const;
  LineBuffer readLines(const std::string& winPath) const;

  // Throws UserError "Cannot create file \"<winPath>\". <reason>" and leaves no temporary file.
  void writeText(const std::string& winPath, const std::string& text);
  // The buffer's lines, each ending in CR LF.
  void writeLines(const std::string& winPath, const LineBuffer& lines);

  // Called with the Windows path of every file after it has been written.
  void setWriteListener(std::function<void(const std::string&)> listener);

private:
  DriveMap m_driveMap;
  DiskWrites* m_writes;
  std::function<void(const std::string&)> m_listener;
};

} // namespace qm
