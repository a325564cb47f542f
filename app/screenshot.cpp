// quillmere-screenshot FILE [PRESETS]: draws the main window after a run of "Convert files" on
// two pairs of empty sample clips, with the run's summary over it (the preset file PRESETS, when
// given, fills the preset list), and saves the picture as FILE.
// quillmere-screenshot --preview FILE LEFT RIGHT OFFSET: draws the Preview window on the pair of
// clips LEFT and RIGHT with the offset OFFSET, side-by-side output.
// Meant for Qt's offscreen platform, so that the pictures in the documentation come from the code
// itself.
#include "app/mainscreen.h"
#include "app/previewwindow.h"
#include "app/prompts.h"
#include "app/radiogroup.h"
#include "app/runsummary.h"
#include "platform/drivemap.h"
#include "platform/hostfiles.h"
#include "platform/nativetext.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

namespace {

// Nothing may wait for a user here: messages go to standard error, and the summary is only
// laid out, to be drawn over the window.
class PrintedPrompts : public Prompts {
public:
  void showMessage(QWidget*, const QString& text) override {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  }
  void showNotice(QWidget* parent, const QString& text) override { showMessage(parent, text); }
  void showModal(QDialog& dialog) override { shown = &dialog; }
  void openFolder(QWidget*, const QString&) override {}
  // No queue runs here, so nothing is ever asked.
  bool ask(QWidget*, const QString&) override { return true; }
  QDialog* shown = nullptr;
};

// The two input dialogs, answered with the sample clips.
class SampleDialogs : public qm::FileDialogs {
public:
  std::optional<std::vector<std::string>> openFiles(const qm::OpenDialogRequest&) override {
    if (answers.empty()) {
      return std::nullopt;
    }
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::optional<std::string> saveFile(const qm::SaveDialogRequest&) override {
    return std::nullopt;
  }
  std::deque<std::vector<std::string>> answers;
};

} // namespace

// Draws the Preview window on the clips `left` and `right` into `file`.
int drawPreview(const char* file, const char* left, const char* right, const char* offset) {
  qm::ConversionOptions options;
  options.RadioGroup_Output_Format = 1; // side-by-side
  TPreviewWindow preview;
  // The frame is read off the window's thread: wait for it.
  QEventLoop read;
  QObject::connect(&preview, &TPreviewWindow::frameShown, &read, &QEventLoop::quit);
  preview.showPair(options, {std::string(left), std::string(right)}, std::atoi(offset));
  read.exec();
  // The offscreen screen is small: the window takes the size it asks for all the same.
  preview.resize(preview.sizeHint());
  preview.show();
  QApplication::processEvents();
  if (preview.frame().isNull()) {
    std::fprintf(stderr, "the preview shows no frame\n");
    return 1;
  }
  if (!preview.grab().save(QString::fromLocal8Bit(file), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", file);
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Quillmere");
  if (argc == 6 && std::string(argv[1]) == "--preview") {
    return drawPreview(argv[2], argv[3], argv[4], argv[5]);
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: quillmere-screenshot FILE [PRESETS]\n");
    return 2;
  }

  // A fresh folder stands in for the program's own, so no stored settings show, and holds the
  // sample clips in "Videos".
  QTemporaryDir folder;
  const QDir root(folder.path());
  if (!folder.isValid() || !root.mkpath("Videos/holiday") ||
      (argc == 3 &&
       !QFile::copy(QString::fromLocal8Bit(argv[2]), root.filePath("quillmere.prs")))) {
    std::fprintf(stderr, "cannot prepare a temporary program folder\n");
    return 1;
  }
  const qm::DriveMap driveMap = qm::DriveMap::forThisSystem();
  const auto windowsOf = [&](const QString& path) {
    return driveMap.toWindows(qm::hostPathOf(QDir::toNativeSeparators(path).toStdString()));
  };
  const auto exeFolder = windowsOf(folder.path());
  const auto clips = windowsOf(root.filePath("Videos/holiday"));
  if (!exeFolder || !clips) {
    std::fprintf(stderr, "the temporary folder lies on no drive\n");
    return 1;
  }

  qm::HostFiles files(driveMap);
  SampleDialogs dialogs;
  for (const char* side : {"L", "R"}) {
    std::vector<std::string> chosen;
    for (const char* name : {"beach", "harbour"}) {
      chosen.push_back(*clips + "\\" + name + "_" + side + ".avi");
      files.writeText(chosen.back(), "");
    }
    dialogs.answers.push_back(chosen);
  }
  PrintedPrompts prompts;
  TSDIAppForm window(
      WindowServices{dialogs, prompts, files, nullptr, *exeFolder, {}, *clips + "\\"});
  window.resize(820, 560);
  window.show();
  // The first activation loads the settings and presets, as at a real start.
  const QDeadlineTimer deadline(5000);
  while (!window.isActiveWindow() && !deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  window.FormActivate();
  window.findChild<RadioGroup*>("RadioGroup_Output_Format")->setItemIndex(1);
  window.controls().CheckBox_ffmpeg_make->setChecked(true);
  window.M1Click();
  QApplication::processEvents();
  if (prompts.shown == nullptr) {
    std::fprintf(stderr, "the run showed no summary\n");
    return 1;
  }

  QPixmap picture = window.grab();
  QDialog& summary = *prompts.shown;
  summary.adjustSize();
  const QPixmap box = summary.grab();
  QPainter painter(&picture);
  const QPoint at((picture.width() - box.width()) / 2, (picture.height() - box.height()) / 2);
  painter.setPen(QPen(window.palette().color(QPalette::Dark), 2));
  painter.drawRect(QRect(at, box.size()).adjusted(-1, -1, 0, 0));
  painter.drawPixmap(at, box);
  painter.end();
  if (!picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
