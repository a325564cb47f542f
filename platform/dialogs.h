#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qm {

struct FileFilter {
  std::string description; // "Layout files (*.lay)"
  std::string pattern;     // "*.lay"
};

struct OpenDialogRequest {
  std::string name; // the dialog's name, such as "OpenDialog_L"
  std::string title;
  std::string initialFolder; // a Windows folder; empty lets the dialog choose
  std::vector<FileFilter> filters;
  bool multiSelect = false;
};

struct SaveDialogRequest {
  std::string name;
  std::string title;
  std::string initialFolder;
  std::vector<FileFilter> filters;
  std::string defaultExtension; // without the dot
};

// The file dialogs a front end shows. Paths come back as full Windows paths, in the order the
// dialog returns them; nothing when the user cancels.
class FileDialogs {
public:
  virtual ~FileDialogs() = default;
  virtual std::optional<std::vector<std::string>> openFiles(const OpenDialogRequest& request) = 0;
  virtual std::optional<std::string> saveFile(const SaveDialogRequest& request) = 0;
};

} // namespace qm
