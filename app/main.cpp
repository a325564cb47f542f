#include "app/mainscreen.h"
#include "app/prompts.h"
#include "app/qtfiledialogs.h"
#include "platform/drivemap.h"
#include "platform/shelllauncher.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Quillmere");

  const qm::DriveMap driveMap = qm::DriveMap::forThisSystem();
  const auto exeFolder = driveMap.toWindows(
      QFile::encodeName(QDir::toNativeSeparators(QApplication::applicationDirPath()))
          .toStdString());
  if (!exeFolder) {
    QMessageBox::critical(nullptr, QApplication::applicationName(),
                          "The program's folder lies on no drive that the Windows tools can "
                          "reach.");
    return 1;
  }

  qm::HostFiles files(driveMap);
  QtPrompts prompts;
  QtFileDialogs dialogs(nullptr, driveMap);
  qm::ShellLauncher launcher(driveMap);
  TSDIAppForm window(WindowServices{dialogs, prompts, files, &launcher, *exeFolder});
  dialogs.setParent(&window);
  window.show();
  return app.exec();
}
