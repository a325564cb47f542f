#pragma once

#include "platform/dialogs.h"
#include "platform/drivemap.h"

#include <QStringList>

class QFileDialog;
class QWidget;

// The file dialogs of the window: Qt's own, with paths turned between host and Windows form
// through the drive map.
class QtFileDialogs : public qm::FileDialogs {
public:
  QtFileDialogs(QWidget* parent, qm::DriveMap driveMap);

  // The window the dialogs are shown over.
  void setParent(QWidget* parent) { m_parent = parent; }

  std::optional<std::vector<std::string>> openFiles(const qm::OpenDialogRequest& request) override;
  std::optional<std::string> saveFile(const qm::SaveDialogRequest& request) override;

  // Sets up `dialog` for `request` without showing it: title, start folder, filters and
  // selection mode.
  void configure(QFileDialog& dialog, const qm::OpenDialogRequest& request) const;
  void configure(QFileDialog& dialog, const qm::SaveDialogRequest& request) const;
  // The Windows paths of the chosen host files; throws UserError for a file that no drive
  // holds, since no Windows tool could open it.
  std::vector<std::string> toWindows(const QStringList& hostPaths) const;

private:
  void configureCommon(QFileDialog& dialog, const std::string& name, const std::string& title,
                       const std::string& initialFolder,
                       const std::vector<qm::FileFilter>& filters) const;

  QWidget* m_parent;
  qm::DriveMap m_driveMap;
};
