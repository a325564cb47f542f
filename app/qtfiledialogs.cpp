#include "app/qtfiledialogs.h"

#include "app/controls.h"
#include "app/overridecursor.h"
#include "platform/error.h"
#include "platform/nativetext.h"

#include <QDir>
#include <QFileDialog>

QtFileDialogs::QtFileDialogs(QWidget* parent, qm::DriveMap driveMap)
    : m_parent(parent), m_driveMap(std::move(driveMap)) {}

void QtFileDialogs::configureCommon(QFileDialog& dialog, const std::string& name,
                                    const std::string& title, const std::string& initialFolder,
                                    const std::vector<qm::FileFilter>& filters) const {
  dialog.setObjectName(toQ(name));
  dialog.setWindowTitle(toQ(title));
  // Without a folder of its own the dialog would open in the working folder, often the
  // program's: the user's home is where clips and layouts are.
  dialog.setDirectory(QDir::homePath());
  if (!initialFolder.empty()) {
    if (const auto host = m_driveMap.toHost(initialFolder)) {
      dialog.setDirectory(QString::fromStdString(qm::utf8Of(*host)));
    }
  }
  QStringList nameFilters;
  for (const auto& filter : filters) {
    // A description that already names its pattern in brackets is what Qt shows and parses.
    const QString description = toQ(filter.description);
    const QString pattern = toQ(filter.pattern);
    nameFilters << (description.endsWith("(" + pattern + ")") ? description
                                                              : description + " (" + pattern + ")");
  }
  if (!nameFilters.isEmpty()) {
    dialog.setNameFilters(nameFilters);
  }
}

void QtFileDialogs::configure(QFileDialog& dialog, const qm::OpenDialogRequest& request) const {
  configureCommon(dialog, request.name, request.title, request.initialFolder, request.filters);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::ReadOnly, false);
  dialog.setSizeGripEnabled(true);
}

void QtFileDialogs::configure(QFileDialog& dialog, const qm::SaveDialogRequest& request) const {
  configureCommon(dialog, request.name, request.title, request.initialFolder, request.filters);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(toQ(request.defaultExtension));
  // An existing layout is written into without a question.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
}

std::vector<std::string> QtFileDialogs::toWindows(const QStringList& hostPaths) const {
  std::vector<std::string> paths;
  paths.reserve(static_cast<std::size_t>(hostPaths.size()));
  for (const QString& hostPath : hostPaths) {
    const std::filesystem::path host(
        qm::hostPathOf(QDir::toNativeSeparators(hostPath).toStdString()));
    const auto windows = m_driveMap.toWindows(host);
    if (!windows) {
      throw qm::UserError("The file \"" + qm::utf8Of(host) +
                          "\" lies on no drive that the Windows tools can reach.");
    }
    paths.push_back(*windows);
  }
  return paths;
}

std::optional<std::vector<std::string>>
QtFileDialogs::openFiles(const qm::OpenDialogRequest& request) {
  QFileDialog dialog(m_parent);
  configure(dialog, request);
  // A run shows the wait cursor; the user picks with the arrow.
  const OverrideCursor arrow(Qt::ArrowCursor);
  if (dialog.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  return toWindows(dialog.selectedFiles());
}

std::optional<std::string> QtFileDialogs::saveFile(const qm::SaveDialogRequest& request) {
  QFileDialog dialog(m_parent);
  configure(dialog, request);
  // A run shows the wait cursor; the user picks with the arrow.
  const OverrideCursor arrow(Qt::ArrowCursor);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return toWindows(dialog.selectedFiles()).front();
}
