/*
 * Starts the program: it sets the application's names and icon, then works out the Windows forms
 * of the executable's folder and of the settings folder through the drive map, and stops with a
 * message if either has none. An installed copy then gets its sample presets placed in the
 * settings folder; a user error there is shown but does not stop the start. The services the
 * window uses are built as locals of main and handed to the window, so they live as long as the
 * event loop, which runs until the window closes.
 */
#include "app/mainscreen.h"
#include "app/programicon.h"
#include "app/prompts.h"
#include "app/qtfiledialogs.h"
#include "platform/drivemap.h"
#include "platform/error.h"
#include "platform/nativetext.h"
#include "platform/settingsfolder.h"
#include "platform/shelllauncher.h"
#include "settings/presetstore.h"
#include "settings/samplepresets.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>

#include <optional>
#include <string>

namespace {

// Qt gives paths with forward slashes; they are turned into the native form before the drive map
// makes a host path of them.
std::filesystem::path hostPath(const QString& path) {
  return qm::hostPathOf(QDir::toNativeSeparators(path).toStdString());
}

// The Windows form of the user's videos folder, or of the home folder when there is none.
std::string firstStartFolder(const qm::DriveMap& driveMap) {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
  // A movies location equal to the home folder is treated as having no videos folder.
  if (folder.isEmpty() || !QDir(folder).exists() || folder == QDir::homePath()) {
    folder = QDir::homePath();
  }
  const auto windows = driveMap.toWindows(hostPath(folder));
  // An empty result leaves the window's start folder unchanged, because the window replaces the
  // left folder only with a non-empty one.
  if (!windows) {
    return {};
  }
  return windows->back() == '\\' ? *windows : *windows + "\\";
}

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Quillmere");
  QApplication::setApplicationVersion(QUILLMERE_VERSION);
  QApplication::setDesktopFileName("io.github.quillmere.Quillmere");
  QApplication::setWindowIcon(programIcon());

  const qm::DriveMap driveMap = qm::DriveMap::forThisSystem();
  const std::filesystem::path exeHost = hostPath(QApplication::applicationDirPath());
  const auto exeFolder = driveMap.toWindows(exeHost);
  const qm::SettingsFolder settings = qm::settingsFolderForThisUser(exeHost);
  // An empty settings folder counts as unreachable, the same as one on no drive.
  const auto settingsFolder =
      settings.folder.empty() ? std::nullopt : driveMap.toWindows(settings.folder);
  if (!exeFolder || !settingsFolder) {
    QMessageBox::critical(nullptr, QApplication::applicationName(),
                          "The program's folder or the folder for its settings lies on no drive "
                          "that the Windows tools can reach.");
    return 1;
  }

  qm::HostFiles files(driveMap);
  QtPrompts prompts;
  if (!settings.besideExecutable) {
    // A build tree gets its sample presets from the build; an installed copy, here.
    try {
      qm::placeSamplePresets(files, qm::PresetPath(*settingsFolder));
    } catch (const qm::UserError& error) {
      prompts.showMessage(nullptr, QString::fromUtf8(error.what()));
    }
  }
  QtFileDialogs dialogs(nullptr, driveMap);
  qm::ShellLauncher launcher(driveMap);
  qm::HostJobStarter jobStarter(driveMap);
  // The drive map, executable folder and settings folder passed here are the Windows forms checked
  // above, so the window never sees an empty one of them.
  TSDIAppForm window(WindowServices{dialogs, prompts, files, &launcher, *exeFolder, *settingsFolder,
                                    firstStartFolder(driveMap), &jobStarter});
  // The dialogs are made before the window that needs them, so they get the window as their parent
  // only afterwards.
  dialogs.setParent(&window);
  window.show();
  return app.exec();
}
