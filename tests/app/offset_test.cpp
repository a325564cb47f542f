// The time-shift search of the window: "Find" beside the Offset box, its progress and cancel,
// and "Each pair its own" in a conversion and in the settings file.
#include "app/previewwindow.h"
#include "apptests.h"
#include "model/optionitems.h"
#include "platform/inifile.h"
#include "support/testclips.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QSemaphore>
#include <QSlider>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Two pairs cut from one recording: the right camera of pair a started 7 frames before its left
// one, that of pair b 12 frames after.
std::unique_ptr<qm::test::TempDrives> g_clips;
const char* const kClipNames[] = {"a_L.mkv", "a_R.mkv", "b_L.mkv", "b_R.mkv"};

void putClips(WindowFixture& f) {
  f.drives.makeFolder("C:\\v");
  for (const char* name : kClipNames) {
    std::filesystem::copy_file(g_clips->root() / name,
                               f.drives.host(std::string("C:\\v\\") + name));
  }
}

std::string text(WindowFixture& f, const char* name) {
  return f.find<QLineEdit>(name)->text().toStdString();
}

} // namespace

class OffsetTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanupTestCase();
  void findFillsTheBox();
  void findCanBeCancelled();
  void rightDialogsOpenBesideTheLeftClip();
  void notFoundSaysWhyAndWhatToDo();
  void theOffsetBoxTakesWholeNumbers();
  void eachPairItsOwnInARunAndTheSettings();
  void previewShowsThePairAsTheOutput();
  void previewReadsOffTheWindowsThread();
  void previewOpensAtTheOutputsFirstFrame();
  void findAndPreviewPictureSequences();
};

void OffsetTest::initTestCase() {
  g_clips = std::make_unique<qm::test::TempDrives>();
  const auto root = g_clips->root();
  qm::test::RecordingRecipe recipe;
  recipe.seconds = 30;
  qm::test::makeRecording(root / "rec.mkv", recipe);
  const auto cut = [](double startFrame) {
    qm::test::ClipCut clip;
    clip.start = startFrame / 25;
    clip.seconds = 14;
    clip.codecs = {"-c:v", "mpeg4", "-c:a", "flac"};
    return clip;
  };
  qm::test::cutClips(root / "rec.mkv", {{root / "a_L.mkv", cut(100)},
                                        {root / "a_R.mkv", cut(93)},
                                        {root / "b_L.mkv", cut(150)},
                                        {root / "b_R.mkv", cut(162)}});
}

void OffsetTest::cleanupTestCase() {
  g_clips.reset();
}

void OffsetTest::findFillsTheBox() {
  WindowFixture f;
  putClips(f);
  f.start();
  f.dialogs.answer(std::vector<std::string>{"C:\\v\\a_L.mkv"});
  f.dialogs.answer(std::vector<std::string>{"C:\\v\\a_R.mkv"});
  f.click("Button_Find_Offset");
  QVERIFY2(f.prompts.messages.isEmpty(), qPrintable(f.prompts.messages.join("\n")));
  QCOMPARE(f.dialogs.openRequests.size(), std::size_t{2});
  QCOMPARE(f.dialogs.openRequests[0].name, std::string("OpenDialog_Offset_L"));
  QCOMPARE(f.dialogs.openRequests[1].name, std::string("OpenDialog_Offset_R"));
  QCOMPARE(text(f, "Edit_Offset"), std::string("7"));
  // The confidence is said by its meaning; its number is in the tooltip.
  auto* found = f.find<QLabel>("Label_Offset_Found");
  QCOMPARE(found->text(), QString("Found: offset 7 (sound, strong match)"));
  QVERIFY2(found->toolTip().startsWith("Confidence "), qPrintable(found->toolTip()));
  QVERIFY2(found->toolTip().endsWith(": how far the best match stands out from the next best "
                                     "(below 2.0: not found, 2.0 to 4.0: weak, 4.0 and above: "
                                     "strong)."),
           qPrintable(found->toolTip()));
  QVERIFY(f.prompts.messages.isEmpty());
  // What was found is of the box's value: a change of the box takes it away.
  f.find<QLineEdit>("Edit_Offset")->setText("8");
  QCOMPARE(found->text(), QString());
  QCOMPARE(found->toolTip(), QString());

  // A cancelled dialog searches nothing and keeps the box.
  f.dialogs.answer(std::nullopt);
  f.click("Button_Find_Offset");
  QCOMPARE(text(f, "Edit_Offset"), std::string("8"));
}

// The right clip's dialog opens beside the left clip, whatever folder the last Convert used.
void OffsetTest::rightDialogsOpenBesideTheLeftClip() {
  WindowFixture f;
  putClips(f);
  f.drives.put(WindowFixture::kSettings,
               qm::test::crlf("[File]\nPath Left=C:\\old\nPath Right=C:\\old\\right\n"));
  f.start();
  for (const char* button : {"Button_Find_Offset", "Button_Preview"}) {
    f.dialogs.answer(std::vector<std::string>{"C:\\v\\a_L.mkv"});
    f.dialogs.answer(std::nullopt);
    f.click(button);
    QCOMPARE(f.dialogs.openRequests.back().initialFolder, std::string("C:\\v\\"));
  }
  QCOMPARE(f.dialogs.openRequests.size(), std::size_t{4});
}

// A search that finds nothing says which methods it tried, why each failed and what to do.
void OffsetTest::notFoundSaysWhyAndWhatToDo() {
  WindowFixture f;
  putClips(f);
  f.offsetSearcherInUse = [](const qm::analysis::MediaSource&, const qm::analysis::MediaSource&,
                             const qm::analysis::OffsetSearch&) {
    qm::analysis::OffsetFinding finding;
    finding.method = qm::analysis::OffsetMethod::Motion;
    finding.confidence = 1.3;
    finding.attempts = {
        {qm::analysis::OffsetMethod::Sound, qm::analysis::OffsetMiss::Repeating, 1.1},
        {qm::analysis::OffsetMethod::Motion, qm::analysis::OffsetMiss::Still, 0}};
    return finding;
  };
  f.start();
  f.find<QLineEdit>("Edit_Offset")->setText("3");
  f.dialogs.answer(std::vector<std::string>{"C:\\v\\a_L.mkv"});
  f.dialogs.answer(std::vector<std::string>{"C:\\v\\a_R.mkv"});
  f.click("Button_Find_Offset");
  QCOMPARE(text(f, "Edit_Offset"), std::string("3"));
  QCOMPARE(f.find<QLabel>("Label_Offset_Found")->text(),
           QString("Not found; the box keeps its value."));
  QCOMPARE(f.prompts.messages,
           QStringList("No offset was found for this pair. Tried the sound: repeating sound, "
                       "several shifts match alike (confidence 1.1); then the motion of the "
                       "pictures: no motion, the pictures of one clip hardly change. Type the "
                       "offset into the Offset box yourself. A clap (or a flash) at the start of "
                       "both clips gives the search a clear peak."));
}

// The Offset box takes whole numbers only; a value that is none (from a settings file) is named
// with its box before any dialog.
void OffsetTest::theOffsetBoxTakesWholeNumbers() {
  WindowFixture f;
  f.start();
  auto* box = f.find<QLineEdit>("Edit_Offset");
  box->clear();
  QTest::keyClicks(box, "-1.5s2");
  QCOMPARE(box->text(), QString("-152"));

  box->setText("1.5s");
  f.window().M1Click();
  f.click("Button_Preview");
  QVERIFY(f.dialogs.openRequests.empty());
  const QString named = "Offset frames: '1.5s' is not a valid integer value. The box takes a "
                        "whole number of frames, such as 12 or -7.";
  QCOMPARE(f.prompts.messages, QStringList({named, named}));
}

void OffsetTest::findCanBeCancelled() {
  WindowFixture f;
  putClips(f);
  bool sawProgress = false;
  // A search that goes on until it is told to stop.
  f.offsetSearcherInUse = [&sawProgress](const qm::analysis::MediaSource&,
                                         const qm::analysis::MediaSource&,
                                         const qm::analysis::OffsetSearch& search) {
    for (double part = 0;; part = std::min(part + 0.001, 0.9)) {
      if (!search.progress(part)) {
        throw qm::analysis::AnalysisCancelled();
      }
      sawProgress = true;
      QThread::msleep(2);
    }
    return qm::analysis::OffsetFinding{};
  };
  f.start();
  f.find<QLineEdit>("Edit_Offset")->setText("3");
  f.dialogs.answer(std::vector<std::string>{"C:\\v\\a_L.mkv"});
  f.dialogs.answer(std::vector<std::string>{"C:\\v\\a_R.mkv"});
  QString shownText;
  // Cancels once the progress dialog is there (on a busy machine it may come later than 300 ms).
  QTimer canceller;
  canceller.setInterval(300);
  QObject::connect(&canceller, &QTimer::timeout, [&shownText, &canceller] {
    for (QWidget* w : QApplication::allWidgets()) {
      if (auto* progress = qobject_cast<QProgressDialog*>(w);
          progress != nullptr && progress->objectName() == "OffsetProgress") {
        shownText = progress->labelText();
        progress->cancel();
        canceller.stop();
      }
    }
  });
  canceller.start();
  f.click("Button_Find_Offset");
  QVERIFY(sawProgress);
  QCOMPARE(shownText, QString("Finding the offset of \"a_L.mkv\" and \"a_R.mkv\"..."));
  QCOMPARE(text(f, "Edit_Offset"), std::string("3"));
  QCOMPARE(f.find<QLabel>("Label_Offset_Found")->text(),
           QString("The search was cancelled; the box keeps its value."));
}

void OffsetTest::eachPairItsOwnInARunAndTheSettings() {
  WindowFixture f;
  putClips(f);
  f.start();
  f.click("CheckBox_Offset_Per_Pair");
  QVERIFY(f.window().options().CheckBox_Offset_Per_Pair);
  f.dialogs.answer(std::vector<std::string>{"C:\\v\\a_L.mkv", "C:\\v\\b_L.mkv"});
  f.dialogs.answer(std::vector<std::string>{"C:\\v\\a_R.mkv", "C:\\v\\b_R.mkv"});
  f.window().M1Click();
  QVERIFY2(f.prompts.messages.isEmpty(), qPrintable(f.prompts.messages.join("\n")));
  QCOMPARE(f.drives.read("C:\\v\\a_L.avs"), qm::test::crlf("AVISource(\"a_L.mkv\")\n"
                                                           "f = Framecount()\n"
                                                           "Trim(0,f-8)\n"));
  QCOMPARE(f.drives.read("C:\\v\\a_R.avs"), qm::test::crlf("AVISource(\"a_R.mkv\")\n"
                                                           "Trim(7,0)\n"));
  QCOMPARE(f.drives.read("C:\\v\\b_L.avs"), qm::test::crlf("AVISource(\"b_L.mkv\")\n"
                                                           "Trim(12,0)\n"));
  QCOMPARE(f.drives.read("C:\\v\\b_R.avs"), qm::test::crlf("AVISource(\"b_R.mkv\")\n"
                                                           "g = Framecount()\n"
                                                           "Trim(0,g-13)\n"));
  // The box's own value stayed as it was.
  QCOMPARE(text(f, "Edit_Offset"), std::string("0"));

  f.window().FormClose();
  const auto ini = qm::IniFile::fromText(f.drives.read(WindowFixture::kSettings));
  QCOMPARE(ini.value("Input", "Offset Per Pair"), std::optional<std::string>("1"));
}

namespace {

// The mean brightness of `image`.
double meanOf(const QImage& image) {
  double total = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      total += qGray(image.pixel(x, y));
    }
  }
  return total / (image.width() * image.height());
}

} // namespace

void OffsetTest::previewShowsThePairAsTheOutput() {
  WindowFixture f;
  putClips(f);
  f.start();
  QVERIFY(f.window().findChild<QAction*>("Preview1") != nullptr);
  f.clickItem("RadioGroup_Output_Format", 1); // side-by-side
  f.find<QLineEdit>("Edit_Offset")->setText("7");
  f.dialogs.answer(std::vector<std::string>{"C:\\v\\a_L.mkv"});
  f.dialogs.answer(std::vector<std::string>{"C:\\v\\a_R.mkv"});
  f.click("Button_Preview");
  QVERIFY2(f.prompts.messages.isEmpty(), qPrintable(f.prompts.messages.join("\n")));
  QCOMPARE(f.dialogs.openRequests.back().name, std::string("OpenDialog_Preview_R"));
  TPreviewWindow& preview = f.window().previewWindow();
  QVERIFY(preview.isVisible());
  // The frame is read off the window's thread.
  QTRY_VERIFY_WITH_TIMEOUT(!preview.reading(), 20000);
  // Two views of 480 x 270 (the clips' 16:9 at the preview's size), side by side.
  QCOMPARE(preview.frame().size(), QSize(960, 270));
  QVERIFY(preview.findChild<QLabel*>("Label_Preview_Limits")->text().contains("colour match"));

  // With the right offset the two views are one picture; with another they differ.
  auto* views = preview.findChild<QComboBox*>("ComboBox_Preview_View");
  views->setCurrentIndex(2);
  QCOMPARE(preview.frame().size(), QSize(480, 270));
  const double aligned = meanOf(preview.frame());
  auto* slider = preview.findChild<QSlider*>("Slider_Preview");
  // The slider runs over the output's frames: 350 a clip, less the offset's 7.
  QCOMPARE(slider->maximum(), 342);
  slider->setValue(170);
  QTRY_VERIFY_WITH_TIMEOUT(!preview.reading(), 20000);
  const QString position = preview.findChild<QLabel*>("Label_Preview_Position")->text();
  QVERIFY2(position ==
               "Output frame 170 of 343 (6.8 s of 13.7 s): left frame 170, right frame 177, "
               "offset 7",
           qPrintable(position));
  const double alignedLater = meanOf(preview.frame());
  f.find<QLineEdit>("Edit_Offset")->setText("0");
  f.dialogs.answer(std::vector<std::string>{"C:\\v\\a_L.mkv"});
  f.dialogs.answer(std::vector<std::string>{"C:\\v\\a_R.mkv"});
  f.click("Button_Preview");
  QTRY_VERIFY_WITH_TIMEOUT(!preview.reading(), 20000);
  views->setCurrentIndex(2);
  const double shifted = meanOf(preview.frame());
  QVERIFY2(aligned * 4 < shifted && alignedLater * 4 < shifted,
           qPrintable(QString("%1 %2 %3").arg(aligned).arg(alignedLater).arg(shifted)));

  // The anaglyph: red from the left view, cyan from the right.
  views->setCurrentIndex(1);
  QCOMPARE(preview.frame().size(), QSize(480, 270));
}

namespace {

// A reader that holds each read until the test lets it go, and paints the frame with the second
// it was asked for.
struct HeldReads {
  QSemaphore go;
  std::mutex lock;
  std::vector<double> asked;
  std::atomic<int> ended = 0;
  std::atomic<bool> timedOut = false;

  std::vector<double> askedSoFar() {
    const std::lock_guard<std::mutex> hold(lock);
    return asked;
  }
};

} // namespace

void OffsetTest::previewReadsOffTheWindowsThread() {
  auto reads = std::make_shared<HeldReads>();
  auto* preview = new TPreviewWindow;
  preview->setReader([reads](const PreviewRequest& request) {
    {
      const std::lock_guard<std::mutex> hold(reads->lock);
      reads->asked.push_back(static_cast<double>(request.outputFrame));
    }
    // Read on the window's thread, this would hold the window for ten seconds.
    if (!reads->go.tryAcquire(1, 10000)) {
      reads->timedOut = true;
    }
    qm::analysis::Picture picture;
    picture.width = 8;
    picture.height = 4;
    picture.rgb.assign(8 * 4 * 3, static_cast<std::uint8_t>(request.outputFrame / 5));
    ++reads->ended;
    // 1000 frames at 5 a second.
    return qm::analysis::PreviewViews{
        picture, picture, 1000, request.outputFrame, {request.outputFrame, request.outputFrame}, 5};
  });
  qm::ConversionOptions options;
  options.RadioGroup_Output_Format = qm::kOutputMono;
  reads->go.release();
  preview->showPair(options, {}, 0);
  QTRY_VERIFY(!preview->reading());
  QCOMPARE(qRed(preview->frame().pixel(0, 0)), 0);

  // While a read is held the slider moves on at once, and of the positions asked for meanwhile
  // only the last is read.
  auto* slider = preview->findChild<QSlider*>("Slider_Preview");
  auto* position = preview->findChild<QLabel*>("Label_Preview_Position");
  QElapsedTimer clock;
  clock.start();
  slider->setValue(100);
  QTRY_COMPARE(reads->askedSoFar().size(), std::size_t{2});
  slider->setValue(200);
  slider->setValue(300);
  slider->setValue(500);
  QVERIFY(clock.elapsed() < 5000);
  QVERIFY(preview->reading());
  QCOMPARE(position->text(), QString("Reading frame 500 of the output..."));
  reads->go.release(2);
  QTRY_VERIFY(!preview->reading());
  QCOMPARE(reads->askedSoFar(), (std::vector<double>{0, 100, 500}));
  QCOMPARE(qRed(preview->frame().pixel(0, 0)), 100);
  QCOMPARE(position->text(), QString("Output frame 500 of 1000 (100.0 s of 200.0 s): left frame "
                                     "500, right frame 500, offset 0"));

  // Closing the window while a read is held returns at once; the read ends on its own.
  slider->setValue(250);
  QTRY_COMPARE(reads->askedSoFar().size(), std::size_t{4});
  clock.restart();
  delete preview;
  QVERIFY(clock.elapsed() < 5000);
  reads->go.release();
  QTRY_COMPARE(reads->ended.load(), 4);
  QVERIFY(!reads->timedOut);
}

// With the offset Find gave for pair b, whose right camera started 12 frames after the left one,
// Preview offers the pair Find used and opens at the output's first frame: the left clip's frame
// 12 beside the right one's frame 0, one picture at once.
void OffsetTest::previewOpensAtTheOutputsFirstFrame() {
  WindowFixture f;
  putClips(f);
  f.start();
  f.dialogs.answer(std::vector<std::string>{"C:\\v\\b_L.mkv"});
  f.dialogs.answer(std::vector<std::string>{"C:\\v\\b_R.mkv"});
  f.click("Button_Find_Offset");
  QVERIFY2(f.prompts.messages.isEmpty(), qPrintable(f.prompts.messages.join("\n")));
  QCOMPARE(text(f, "Edit_Offset"), std::string("-12"));
  f.prompts.answer = true;
  f.click("Button_Preview");
  QVERIFY2(f.prompts.messages.isEmpty(), qPrintable(f.prompts.messages.join("\n")));
  QCOMPARE(f.prompts.questions.size(), 1);
  QVERIFY2(f.prompts.questions[0].startsWith("Preview the pair Find used, \"") &&
               f.prompts.questions[0].contains("b_L.mkv\" and \"") &&
               f.prompts.questions[0].endsWith("b_R.mkv\"? No chooses another pair."),
           qPrintable(f.prompts.questions[0]));
  QCOMPARE(f.dialogs.openRequests.size(), std::size_t{2}); // Find's two only
  TPreviewWindow& preview = f.window().previewWindow();
  QTRY_VERIFY_WITH_TIMEOUT(!preview.reading(), 20000);
  const QString position = preview.findChild<QLabel*>("Label_Preview_Position")->text();
  QVERIFY2(position.startsWith("Output frame 0 of 338 (0.0 s of 13.5 s): left frame 12, right "
                               "frame 0, offset -12"),
           qPrintable(position));
  preview.findChild<QComboBox*>("ComboBox_Preview_View")->setCurrentIndex(2);
  QVERIFY2(meanOf(preview.frame()) < 1, qPrintable(QString::number(meanOf(preview.frame()))));

  // No: the dialogs ask for another pair.
  f.prompts.answer = false;
  f.dialogs.answer(std::nullopt);
  f.click("Button_Preview");
  QCOMPARE(f.prompts.questions.size(), 2);
  QCOMPARE(f.dialogs.openRequests.back().name, std::string("OpenDialog_Preview_L"));
}

// Pictures imported one file each: the left camera's from frame 100 of the recording, of which
// the pair takes the fifth to the 300th; the right camera's from frame 90.
void OffsetTest::findAndPreviewPictureSequences() {
#ifdef QUILLMERE_TEST_NO_PNG
  QSKIP("the FFmpeg libraries of this build read no PNG pictures (built without zlib)");
#endif
  WindowFixture f;
  f.drives.makeFolder("C:\\p");
  qm::test::ClipCut left;
  left.start = 100 / 25.0;
  left.seconds = 14;
  left.sound = false;
  left.codecs = {"-c:v", "png"};
  qm::test::ClipCut right = left;
  right.start = 90 / 25.0;
  qm::test::cutClips(g_clips->root() / "rec.mkv", {{f.drives.host("C:\\p") / "l%04d.png", left},
                                                   {f.drives.host("C:\\p") / "r%04d.png", right}});
  f.start();
  f.clickItem("RadioGroup_Import_Options", 2);
  const std::vector<std::string> leftPictures{"C:\\p\\l0005.png", "C:\\p\\l0300.png"};
  const std::vector<std::string> rightPictures{"C:\\p\\r0001.png", "C:\\p\\r0350.png"};
  f.dialogs.answer(leftPictures);
  f.dialogs.answer(rightPictures);
  f.click("Button_Find_Offset");
  QVERIFY2(f.prompts.messages.isEmpty(), qPrintable(f.prompts.messages.join("\n")));
  QCOMPARE(f.dialogs.openRequests.back().title,
           std::string("Select the right pictures of the pair, from the first to the last"));
  QCOMPARE(text(f, "Edit_Offset"), std::string("14"));
  const QString found = f.find<QLabel>("Label_Offset_Found")->text();
  QVERIFY2(found.startsWith("Found: offset 14 (motion, "), qPrintable(found));

  // With that offset the two views are one picture.
  f.dialogs.answer(leftPictures);
  f.dialogs.answer(rightPictures);
  f.click("Button_Preview");
  QVERIFY2(f.prompts.messages.isEmpty(), qPrintable(f.prompts.messages.join("\n")));
  TPreviewWindow& preview = f.window().previewWindow();
  QTRY_VERIFY_WITH_TIMEOUT(!preview.reading(), 20000);
  preview.findChild<QComboBox*>("ComboBox_Preview_View")->setCurrentIndex(2);
  QCOMPARE(preview.frame().size(), QSize(480, 270));
  QCOMPARE(meanOf(preview.frame()), 0.0);
  // 296 pictures on the left, 350 on the right, less the offset's 14.
  QCOMPARE(preview.findChild<QLabel*>("Label_Preview_Position")->text(),
           QString("Output frame 0 of 282 (0.0 s of 11.3 s): left frame 0, right frame 14, offset "
                   "14"));
}

int runOffsetTest(int argc, char** argv) {
  OffsetTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "offset_test.moc"
