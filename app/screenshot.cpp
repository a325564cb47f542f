// quillmere-screenshot FILE [PRESETS]: draws the main window as a fresh start shows it (with the
// preset file PRESETS, when given) and saves the picture as FILE. Meant for Qt's offscreen
// platform, so that the picture in the documentation comes from the code itself.
#include "app/mainscreen.h"
#include "app/prompts.h"
#include "app/qtfiledialogs.h"
#include "platform/drivemap.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Nothing may wait for a user here: messages go to standard error.
class PrintedPrompts : public Prompts {
public:
  void showMessage(QWidget*, const QString& text) override {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  }
  void showModal(QDialog&) override {}
};

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Quillmere");
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: quillmere-screenshot FILE [PRESETS]\n");
    return 2;
  }

  // A fresh folder stands in for the program's own, so no stored settings show.
  QTemporaryDir folder;
  if (!folder.isValid() ||
      (argc == 3 && !QFile::copy(QString::fromLocal8Bit(argv[2]),
                                 QDir(folder.path()).filePath("quillmere.prs")))) {
    std::fprintf(stderr, "cannot prepare a temporary program folder\n");
    return 1;
  }
  const qm::DriveMap driveMap = qm::DriveMap::forThisSystem();
  const auto exeFolder =
      driveMap.toWindows(QFile::encodeName(QDir::toNativeSeparators(folder.path())).toStdString());
  if (!exeFolder) {
    std::fprintf(stderr, "the temporary folder lies on no drive\n");
    return 1;
  }

  qm::HostFiles files(driveMap);
  PrintedPrompts prompts;
  QtFileDialogs dialogs(nullptr, driveMap);
  TSDIAppForm window(WindowServices{dialogs, prompts, files, nullptr, *exeFolder});
  window.resize(760, 520);
  window.show();
  // The first activation loads the settings and presets, as at a real start.
  const QDeadlineTimer deadline(5000);
  while (!window.isActiveWindow() && !deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  window.FormActivate();
  QApplication::processEvents();
  if (!window.grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
