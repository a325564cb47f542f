// What the window tells after a run (its summary, its progress, the message boxes of runs that
// convert nothing), the Convert button, the look under a dark theme, the About box, and where
// the input dialogs and the settings are at a first start.
#include "app/about.h"
#include "app/queuepanel.h"
#include "app/runsummary.h"
#include "apptests.h"
#include "batch/conversionbatch.h"
#include "platform/shelllauncher.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

class SummaryTest : public QObject {
  Q_OBJECT

private slots:
  void summaryAfterARun();
  void encodeQueueWindow();
  void failedEncodeSaysWhy();
  void progressWhileRunning();
  void warningOfAviSourceOnOtherFiles();
  void foldersOutsideTheAnsiCodePage();
  void runsThatConvertNothingSayWhy_data();
  void runsThatConvertNothingSayWhy();
  void missingMvcFilesAfterAWrittenPair();
  void failedStartInTheSummary();
  void endOfAStartedBatchFile_data();
  void endOfAStartedBatchFile();
  void panelsFollowThePalette_data();
  void panelsFollowThePalette();
  void aboutBoxAndIcon();
  void firstStartFolders();
  void settingsInTheirOwnFolder();
};

namespace {

// The host folder as the system names it, in UTF-16: on Windows every name, also one that the
// ANSI code page cannot hold.
QString hostFolder(WindowFixture& f, const std::string& winFolder) {
  return QString::fromStdU16String(f.drives.host(winFolder).u16string());
}

QStringList column(const QTreeWidget* list, int index) {
  QStringList texts;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    texts << list->topLevelItem(i)->text(index);
  }
  return texts;
}

QString labelText(const QWidget* parent, const char* name) {
  auto* label = parent->findChild<QLabel*>(name);
  return label == nullptr ? QString("no label %1").arg(name) : label->text();
}

// Converts the mono clip C:\v\m.avi to one mono script and its batch file, which the window
// starts ("Execute ffmpeg") through the fixture's launcher.
void convertOneClipAndStartItsBatchFile(WindowFixture& f) {
  f.drives.put("C:\\v\\m.avi");
  f.drives.put("C:\\windows\\ffmpeg.exe", "MZ");
  f.start();
  f.clickItem("RadioGroup_Input_Format", 3);
  f.clickItem("RadioGroup_Output_Format", 3);
  f.click("CheckBox_ffmpeg_make");
  f.click("CheckBox_Execute_ffmpeg");
  f.dialogs.answer(std::vector<std::string>{"C:\\v\\m.avi"});
  f.window().M1Click();
}

// The contrast ratio of two colours (1 to 21), as the accessibility guidelines define it.
double contrast(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour that covers most of `widget` as drawn: its background.
QColor background(QWidget* widget) {
  const QImage image = widget->grab().toImage();
  std::map<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      ++counts[image.pixel(x, y)];
    }
  }
  QRgb most = 0;
  int best = -1;
  for (const auto& [rgb, count] : counts) {
    if (count > best) {
      most = rgb;
      best = count;
    }
  }
  return QColor(most);
}

QPalette darkPalette() {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
  dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
  dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
  dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
  dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
  return dark;
}

} // namespace

namespace {

// Programs of the encode queue that run until the test ends them.
class FakeJobStarter : public qm::JobStarter {
public:
  struct State {
    qm::LaunchRequest request;
    std::string output;            // what it prints next
    std::optional<int> exitStatus; // set: it has ended
    bool killed = false;
  };

  class Process : public qm::JobProcess {
  public:
    explicit Process(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    std::string readOutput() override { return std::exchange(m_state->output, std::string()); }
    std::string logHead(std::size_t) const override {
      return "  Duration: 00:00:10.00, start: 0.000000, bitrate: N/A\n";
    }
    std::string logTail(std::size_t) const override { return "the end\n"; }
    std::optional<int> poll() override { return m_state->exitStatus; }
    void terminate() override { kill(); }
    void kill() override {
      m_state->killed = true;
      m_state->exitStatus = 137;
    }

  private:
    std::shared_ptr<State> m_state;
  };

  std::unique_ptr<qm::JobProcess> start(const qm::LaunchRequest& request, bool) override {
    started.push_back(std::make_shared<State>());
    started.back()->request = request;
    return std::make_unique<Process>(started.back());
  }
  void noteInLog(const std::string&, const std::string&) override {}
  std::optional<qm::FileStamp> stamp(const std::string& winPath) const override {
    const auto found = files.find(winPath);
    return found == files.end() ? std::nullopt : std::optional<qm::FileStamp>(found->second);
  }
  void removeFile(const std::string& winPath) override { removed.push_back(winPath); }

  std::vector<std::shared_ptr<State>> started;
  std::vector<std::string> removed;
  // What the programs wrote, by Windows path.
  std::map<std::string, qm::FileStamp> files;
};

QStringList columnOf(const QTableWidget* table, int column) {
  QStringList texts;
  for (int row = 0; row < table->rowCount(); ++row) {
    texts << table->item(row, column)->text();
  }
  return texts;
}

// A window whose encode queue runs through `starter`, with a pair to convert and ffmpeg at its
// location (the queue starts it by that); start() follows.
void prepareQueuedPair(WindowFixture& f, FakeJobStarter& starter) {
  f.jobStarterInUse = &starter;
  for (const char* file : {"C:\\v\\a_L.avi", "C:\\w\\a_R.avi"}) {
    f.drives.put(file);
  }
  f.drives.put("C:\\ff\\ffmpeg.exe", "MZ");
  f.drives.put(WindowFixture::kSettings, "[File]\r\nffmpeg location=C:\\ff\\ffmpeg.exe\r\n");
}

// Converts the pair with the batch file and the queue on, one encode at a time.
void convertWithTheQueue(WindowFixture& f) {
  f.click("CheckBox_ffmpeg_make");
  f.click("CheckBox_Encode_Queue");
  f.find<QLineEdit>("Edit_Queue_Jobs")->setText("1");
  f.dialogs.answer(std::vector<std::string>{"C:\\v\\a_L.avi"});
  f.dialogs.answer(std::vector<std::string>{"C:\\w\\a_R.avi"});
  QTest::mouseClick(f.find<QPushButton>("Button_Convert"), Qt::LeftButton);
}

} // namespace

// "Encode with the queue", one encode at a time: the queue's window shows a row per ffmpeg call
// with its state and progress; closing the main window while encodes run asks first, and a yes
// cancels them, removing the half-written output.
void SummaryTest::encodeQueueWindow() {
  WindowFixture f;
  FakeJobStarter starter;
  prepareQueuedPair(f, starter);
  f.start();
  auto* showQueue = f.window().findChild<QAction*>("EncodeQueue1");
  f.find<QMenu>("File1")->aboutToShow();
  QVERIFY(!showQueue->isEnabled()); // no queue yet
  convertWithTheQueue(f);
  QCOMPARE(f.prompts.messages, QStringList());
  // The run's summary lists what the queue encodes.
  QCOMPARE(labelText(&f.window().runSummary(), "Label_Started"),
           QString("Queued: C:\\v\\a_L.avs (ffmpeg)\nQueued: C:\\w\\a_R.avs (ffmpeg)"));

  TEncodeQueuePanel& panel = f.window().queuePanel();
  QVERIFY(panel.isVisible());
  QVERIFY(panel.running());
  auto* table = panel.findChild<QTableWidget*>("QueueTable");
  QCOMPARE(columnOf(table, 0), (QStringList{"C:\\v\\a_L.avs", "C:\\w\\a_R.avs"}));
  QCOMPARE(columnOf(table, 1), (QStringList{"running", "waiting"}));
  QCOMPARE(starter.started.size(), std::size_t{1});
  const qm::LaunchRequest& first = starter.started[0]->request;
  QCOMPARE(first.workingFolder, std::string("C:\\v\\"));
  QCOMPARE(first.logFile, std::string("C:\\v\\a_L.avs.log"));
  QCOMPARE(std::vector<std::string>(first.arguments.begin(), first.arguments.begin() + 4),
           (std::vector<std::string>{"-progress", "pipe:1", "-n", "-i"}));

  // Escape closes it as it closes a dialog; the queue goes on.
  panel.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&panel));
  table->setFocus();
  QTest::keyClick(table, Qt::Key_Escape);
  QVERIFY(!panel.isVisible());
  QVERIFY(panel.running());
  f.find<QMenu>("File1")->aboutToShow();
  showQueue->trigger();
  QVERIFY(panel.isVisible());

  // Closed, the queue's window comes back from the File menu.
  panel.close();
  f.find<QMenu>("File1")->aboutToShow();
  QVERIFY(showQueue->isEnabled());
  showQueue->trigger();
  QVERIFY(panel.isVisible());

  starter.started[0]->output = "out_time_us=2500000\nspeed=0.5x\nprogress=continue\n";
  // The encoder has written part of its output.
  starter.files[panel.queue()->jobs()[0].output] = qm::FileStamp{true, 1, 100, 1};
  panel.tick();
  QCOMPARE(static_cast<QProgressBar*>(table->cellWidget(0, 2))->value(), 250);
  QCOMPARE(table->item(0, 3)->text(), QString("0:00:15"));

  f.prompts.answer = false;
  f.window().close();
  QVERIFY(f.window().isVisible());
  QCOMPARE(f.prompts.questions.size(), 1);
  QVERIFY(!starter.started[0]->killed);

  f.prompts.answer = true;
  f.window().close();
  QVERIFY(f.window().isHidden());
  QVERIFY(starter.started[0]->killed);
  QCOMPARE(columnOf(table, 1), (QStringList{"cancelled", "cancelled"}));
  QCOMPARE(starter.removed.size(), std::size_t{1});
  QVERIFY(!panel.running());
}

// A failed encode shows "failed" with no time left, and the queue's window says why without a
// row chosen; the overall bar counts what is done and what failed, never a failure as done.
void SummaryTest::failedEncodeSaysWhy() {
  WindowFixture f;
  FakeJobStarter starter;
  prepareQueuedPair(f, starter);
  f.start();
  convertWithTheQueue(f);
  TEncodeQueuePanel& panel = f.window().queuePanel();
  auto* table = panel.findChild<QTableWidget*>("QueueTable");
  auto* overall = panel.findChild<QProgressBar*>("QueueOverall");
  auto* message = panel.findChild<QLabel*>("QueueMessage");

  starter.started[0]->output = "out_time_us=2500000\nspeed=0.5x\nprogress=continue\n";
  panel.tick();
  QCOMPARE(table->item(0, 3)->text(), QString("0:00:15"));
  starter.started[0]->exitStatus = 1;
  panel.tick();
  QCOMPARE(columnOf(table, 1), (QStringList{"failed", "running"}));
  QCOMPARE(table->item(0, 3)->text(), QString());
  QCOMPARE(message->text(), QString("\"C:\\v\\a_L.avs\" failed: ended with exit status 1. The end "
                                    "of its log \"C:\\v\\a_L.avs.log\":\n  the end"));
  QCOMPARE(overall->text(), QString("0%: 0 of 2 done, 1 running, 1 failed"));

  starter.files[panel.queue()->jobs()[1].output] = qm::FileStamp{true, 1, 100, 1};
  starter.started[1]->exitStatus = 0;
  panel.tick();
  QVERIFY(!panel.running());
  QCOMPARE(columnOf(table, 1), (QStringList{"failed", "done"}));
  QCOMPARE(overall->text(), QString("50%: 1 of 2 done, 1 failed"));
}

// Two pairs with the batch file started: the summary lists every file written with its folder,
// what was started and that the run went to its end; "Open folder" shows the chosen file's folder.
void SummaryTest::summaryAfterARun() {
  WindowFixture f;
  for (const char* file :
       {"C:\\v\\a_L.avi", "C:\\v\\b_L.avi", "C:\\w\\a_R.avi", "C:\\w\\b_R.avi"}) {
    f.drives.put(file);
  }
  f.drives.put("C:\\windows\\ffmpeg.exe", "MZ");
  f.start();
  f.click("CheckBox_ffmpeg_make");
  f.click("CheckBox_Execute_ffmpeg");
  f.dialogs.answer(std::vector<std::string>{"C:\\v\\a_L.avi", "C:\\v\\b_L.avi"});
  f.dialogs.answer(std::vector<std::string>{"C:\\w\\a_R.avi", "C:\\w\\b_R.avi"});
  auto* convert = f.find<QPushButton>("Button_Convert");
  QVERIFY(convert->isVisible());
  QCOMPARE(convert->text(), QString("&Convert files"));
  QTest::mouseClick(convert, Qt::LeftButton);

  QCOMPARE(f.prompts.messages, QStringList());
  QCOMPARE(f.prompts.modals, QStringList{"RunSummary"});
  TRunSummary& summary = f.window().runSummary();
  QCOMPARE(labelText(&summary, "Label_Headline"), QString("Converted 2 pairs: 5 files written."));
  auto* list = summary.findChild<QTreeWidget*>("List_Written");
  QCOMPARE(column(list, 0), (QStringList{"a_L.avs", "a_R.avs", "b_L.avs", "b_R.avs", "b_L.bat"}));
  QCOMPARE(column(list, 1),
           (QStringList{hostFolder(f, "C:\\v"), hostFolder(f, "C:\\w"), hostFolder(f, "C:\\v"),
                        hostFolder(f, "C:\\w"), hostFolder(f, "C:\\v")}));
  QCOMPARE(labelText(&summary, "Label_Started"), QString("Started: C:\\v\\b_L.bat"));
  QCOMPARE(labelText(&summary, "Label_Stop"), QString("The run ended after its last pair."));
  QVERIFY(summary.findChild<QLabel*>("Label_Warnings")->isHidden());

  auto* open = summary.findChild<QPushButton*>("Button_OpenFolder");
  QTest::mouseClick(open, Qt::LeftButton);
  list->setCurrentItem(list->topLevelItem(1));
  QTest::mouseClick(open, Qt::LeftButton);
  QCOMPARE(f.prompts.folders, (QStringList{hostFolder(f, "C:\\v"), hostFolder(f, "C:\\w")}));
}

// AVISource chosen for inputs that are not AVI files: the run goes on, and its summary says so.
void SummaryTest::warningOfAviSourceOnOtherFiles() {
  WindowFixture f;
  f.drives.put("C:\\v\\a_L.mp4");
  f.drives.put("C:\\v\\a_R.mp4");
  f.start();
  f.dialogs.answer(std::vector<std::string>{"C:\\v\\a_L.mp4"});
  f.dialogs.answer(std::vector<std::string>{"C:\\v\\a_R.mp4"});
  f.window().M1Click();
  QCOMPARE(f.prompts.messages, QStringList());
  TRunSummary& summary = f.window().runSummary();
  QCOMPARE(labelText(&summary, "Label_Headline"), QString("Converted 1 pair: 2 files written."));
  QVERIFY(!summary.findChild<QLabel*>("Label_Warnings")->isHidden());
  QCOMPARE(labelText(&summary, "Label_Warnings"),
           QString("Warning: AVISource will open \"C:\\v\\a_L.mp4\", which is not an .avi file "
                   "(nor is 1 more): if AviSynth cannot open it, choose \"DirectShowSource\" "
                   "under \"Import options\" (Input.Import Options=1)."));
}

// A folder whose name the ANSI code page cannot hold is shown and opened by its own name, not by
// one with question marks in it.
void SummaryTest::foldersOutsideTheAnsiCodePage() {
  const std::string folder = "C:\\\u03a9\u03bc\u03ad\u03b3\u03b1 \u0107";
  WindowFixture f;
  f.drives.put(folder + "\\a_L.avi");
  f.drives.put(folder + "\\a_R.avi");
  f.start();
  f.dialogs.answer(std::vector<std::string>{folder + "\\a_L.avi"});
  f.dialogs.answer(std::vector<std::string>{folder + "\\a_R.avi"});
  f.window().M1Click();
  QCOMPARE(f.prompts.messages, QStringList());
  TRunSummary& summary = f.window().runSummary();
  auto* list = summary.findChild<QTreeWidget*>("List_Written");
  QCOMPARE(column(list, 1), (QStringList{hostFolder(f, folder), hostFolder(f, folder)}));
  QVERIFY(QDir(column(list, 1).front()).exists());
  QTest::mouseClick(summary.findChild<QPushButton*>("Button_OpenFolder"), Qt::LeftButton);
  QCOMPARE(f.prompts.folders, QStringList{hostFolder(f, folder)});
}

// The progress bar counts the pairs while the run goes and is gone when it ends.
void SummaryTest::progressWhileRunning() {
  WindowFixture f;
  std::vector<std::string> inputs;
  for (int i = 0; i < 4; ++i) {
    inputs.push_back("C:\\v\\clip" + std::to_string(i) + ".avi");
    f.drives.put(inputs.back());
  }
  f.start();
  f.clickItem("RadioGroup_Input_Format", 3);
  auto* bar = f.find<QProgressBar>("ProgressBar_Run");
  QSignalSpy values(bar, &QProgressBar::valueChanged);
  f.dialogs.answer(inputs);
  f.window().M1Click();
  QList<int> seen;
  for (const auto& value : values) {
    seen << value.at(0).toInt();
  }
  QCOMPARE(seen, (QList<int>{1, 2, 3, 4}));
  QCOMPARE(bar->maximum(), 4);
  QVERIFY(bar->isHidden());
}

void SummaryTest::runsThatConvertNothingSayWhy_data() {
  QTest::addColumn<int>("input");
  QTest::addColumn<bool>("mvc");
  QTest::addColumn<QStringList>("left");
  QTest::addColumn<QStringList>("right"); // empty: the right dialog is cancelled
  QTest::addColumn<QString>("message");
  QTest::newRow("no right file") << 0 << false << QStringList{"C:\\v\\a_L.avi"} << QStringList{}
                                 << "Nothing to convert: \"Separate L and R files\" input needs "
                                    "the right files too, and none was chosen.";
  QTest::newRow("unequal counts")
      << 0 << false << QStringList{"C:\\v\\a_L.avi", "C:\\v\\b_L.avi", "C:\\v\\c_L.avi"}
      << QStringList{"C:\\v\\a_R.avi", "C:\\v\\b_R.avi"}
      << "\"Separate L and R files\" input pairs the left and right files in their order and "
         "needs as many of each, but 3 left files and 2 right files were chosen. Nothing was "
         "converted.";
  QTest::newRow("MVC files missing")
      << 1 << true << QStringList{"C:\\v\\beach.mp4"} << QStringList{}
      << "The separated files of an MVC clip are missing: \"C:\\v\\beach_l.avi\" was not found.";
}

// Each is a message box, and nothing is written.
void SummaryTest::runsThatConvertNothingSayWhy() {
  QFETCH(int, input);
  QFETCH(bool, mvc);
  QFETCH(QStringList, left);
  QFETCH(QStringList, right);
  QFETCH(QString, message);
  WindowFixture f;
  std::vector<std::string> leftFiles;
  std::vector<std::string> rightFiles;
  for (const QString& file : left) {
    leftFiles.push_back(file.toStdString());
    f.drives.put(leftFiles.back());
  }
  for (const QString& file : right) {
    rightFiles.push_back(file.toStdString());
    f.drives.put(rightFiles.back());
  }
  f.start();
  const auto before = f.drives.allFiles();
  f.clickItem("RadioGroup_Input_Format", input);
  if (mvc) {
    f.click("CheckBox_MVC_Ref");
  }
  f.dialogs.answer(leftFiles);
  if (right.isEmpty()) {
    f.dialogs.answer(std::nullopt);
  } else {
    f.dialogs.answer(rightFiles);
  }
  f.window().M1Click();
  QCOMPARE(f.prompts.messages, QStringList{message});
  QCOMPARE(f.prompts.modals, QStringList());
  QVERIFY(f.drives.allFiles() == before);
}

// The first pair's scripts stay, the message box says which file was looked for, and the
// summary shows what was written and what stopped the run.
void SummaryTest::missingMvcFilesAfterAWrittenPair() {
  WindowFixture f;
  for (const char* file :
       {"C:\\v\\a.mp4", "C:\\v\\a-l.avi", "C:\\v\\a-r.avi", "C:\\v\\b.mp4", "C:\\v\\b_l.avi"}) {
    f.drives.put(file);
  }
  f.start();
  f.click("CheckBox_MVC_Ref");
  f.click("CheckBox_ffmpeg_make");
  f.dialogs.answer(std::vector<std::string>{"C:\\v\\a.mp4", "C:\\v\\b.mp4"});
  f.window().M1Click();
  const QString message =
      "The separated files of an MVC clip are missing: \"C:\\v\\b_r.avi\" was not found.";
  QCOMPARE(f.prompts.messages, QStringList{message});
  QCOMPARE(f.prompts.modals, QStringList{"RunSummary"});
  TRunSummary& summary = f.window().runSummary();
  QCOMPARE(labelText(&summary, "Label_Headline"), QString("The run stopped after 1 of 2 pairs."));
  QCOMPARE(column(summary.findChild<QTreeWidget*>("List_Written"), 0),
           (QStringList{"a_L.avs", "a_R.avs"}));
  QCOMPARE(labelText(&summary, "Label_Started"), QString("Nothing was started."));
  QCOMPARE(labelText(&summary, "Label_Stop"), "What stopped the run: " + message);
  QVERIFY(!f.drives.exists("C:\\v\\a_L.bat"));
}

// A start that failed is a message box and a line of the summary; the files stay listed.
void SummaryTest::failedStartInTheSummary() {
  WindowFixture f;
  f.launcher.failing = {"C:\\v\\m.bat"};
  convertOneClipAndStartItsBatchFile(f);
  QCOMPARE(f.prompts.messages, QStringList{"Cannot start \"C:\\v\\m.bat\"."});
  QCOMPARE(f.prompts.modals, QStringList{"RunSummary"});
  TRunSummary& summary = f.window().runSummary();
  QCOMPARE(labelText(&summary, "Label_Headline"), QString("Converted 1 pair: 2 files written."));
  QCOMPARE(column(summary.findChild<QTreeWidget*>("List_Written"), 0),
           (QStringList{"m.avs", "m.bat"}));
  QCOMPARE(labelText(&summary, "Label_Started"),
           QString("Not started: Cannot start \"C:\\v\\m.bat\"."));
  QCOMPARE(labelText(&summary, "Label_Stop"), QString("The run ended after its last pair."));
}

void SummaryTest::endOfAStartedBatchFile_data() {
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("ended");
  QTest::newRow("failed") << 49
                          << QString("Failed: \"C:\\v\\m.bat\" ended with exit status 49. The end "
                                     "of its log \"C:\\v\\m.log\":\n  Can't recognize "
                                     "'\"Z:\\usr\\bin\\ffmpeg\" -i m.avs'");
  QTest::newRow("ended") << 0 << QString("Ended: C:\\v\\m.bat");
}

// The batch file starts without the window waiting for it; once it has ended, the summary says
// how, with the end of its log when it failed, also when the summary was closed before.
void SummaryTest::endOfAStartedBatchFile() {
#ifdef _WIN32
  QSKIP("A stand-in for Wine starts the batch file here; on Windows the batch file runs in a "
        "console of its own, without a log.");
#else
  QFETCH(int, status);
  QFETCH(QString, ended);
  WindowFixture f;
  // Wine, as the window starts it: it prints what ffmpeg would and ends with `status` once
  // released, so that the summary is seen before.
  const auto bin = f.drives.root() / "bin";
  const auto release = f.drives.root() / "release";
  std::filesystem::create_directories(bin);
  const auto printed = f.drives.root() / "printed";
  std::ofstream(printed) << "Can't recognize '\"Z:\\usr\\bin\\ffmpeg\" -i m.avs'\n";
  std::ofstream(bin / "wine") << "#!/bin/sh\n"
                              << "cat '" << printed.string() << "'\n"
                              << "i=0; while [ ! -e '" << release.string()
                              << "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                              << "exit " << status << "\n";
  std::filesystem::permissions(bin / "wine", std::filesystem::perms::owner_all);
  qm::test::ScopedEnv path("PATH", bin.string() + ":" + std::getenv("PATH"));
  // A Wine prefix that knows drive C: as the window does, and Z: as the root folder.
  const auto prefix = f.drives.root() / "prefix";
  std::filesystem::create_directories(prefix / "dosdevices");
  std::filesystem::create_directory_symlink(f.drives.root() / "c", prefix / "dosdevices" / "c:");
  qm::ShellLauncher launcher(qm::DriveMap::forWine(prefix));
  f.launcherInUse = &launcher;
  convertOneClipAndStartItsBatchFile(f);
  QCOMPARE(f.prompts.messages, QStringList());
  TRunSummary& summary = f.window().runSummary();
  QCOMPARE(labelText(&summary, "Label_Started"), QString("Started: C:\\v\\m.bat"));
  const auto everyLine = [&summary] {
    QStringList lines;
    for (const QLabel* label : summary.findChildren<QLabel*>()) {
      lines << label->text().split('\n');
    }
    return lines;
  };
  QVERIFY(!everyLine().contains(ended.split('\n').front()));
  std::ofstream(release).put('x');
  QTRY_VERIFY_WITH_TIMEOUT(everyLine().contains(ended.split('\n').front()), 20000);
  QCOMPARE(labelText(&summary, "Label_Ended"), ended);
  QVERIFY(!summary.findChild<QLabel*>("Label_Ended")->isHidden());
  // The summary, closed before the end came (the fake prompts show nothing), shows a failure.
  QCOMPARE(summary.isVisible(), status != 0);
  QCOMPARE(labelText(&summary, "Label_Started"), QString("Started: C:\\v\\m.bat"));
#endif
}

void SummaryTest::panelsFollowThePalette_data() {
  QTest::addColumn<bool>("dark");
  QTest::newRow("light") << false;
  QTest::newRow("dark") << true;
}

// The tinted panels of the Advanced page keep their text readable: the contrast of the panel's
// background with the palette's text colour is at least 4.5 to 1.
void SummaryTest::panelsFollowThePalette() {
  QFETCH(bool, dark);
  WindowFixture f;
  f.start();
  if (dark) {
    f.window().setPalette(darkPalette());
  }
  QWidget* colourMatch = f.find("RadioGroup_Colour_Match");
  f.showPageOf(colourMatch);
  const QWidget* panels[] = {colourMatch, f.find("RadioGroup_Blend_TL")->parentWidget(),
                             f.find("CheckBox_Deshake")->parentWidget()};
  for (const QWidget* panel : panels) {
    auto* widget = const_cast<QWidget*>(panel);
    const QColor text = widget->palette().color(QPalette::WindowText);
    const QColor fill = background(widget);
    QVERIFY2(
        contrast(fill, text) >= 4.5,
        qPrintable(QString("%1: %2 on %3").arg(widget->objectName(), text.name(), fill.name())));
    // Still a tint: the panel stands apart from the page around it.
    QVERIFY(fill != widget->palette().color(QPalette::Window));
  }
}

void SummaryTest::aboutBoxAndIcon() {
  WindowFixture f;
  f.start();
  TAboutBox& box = f.window().aboutBox();
  const auto* icon = box.findChild<QLabel*>("ProgramIcon");
  QVERIFY(!icon->pixmap().isNull());
  // The picture is drawn, not an empty square.
  const QImage image = icon->pixmap().toImage();
  QVERIFY(image.pixelColor(32, 32).alpha() == 255);
  QVERIFY(image.pixelColor(0, 0).alpha() == 0);
  QCOMPARE(labelText(&box, "Version"), QString("Version 0.99b"));
  QVERIFY(labelText(&box, "Licence").contains("GPL-3.0-or-later"));
  QVERIFY(!f.window().windowIcon().isNull());
  QCOMPARE(f.window().windowTitle(), QString("Quillmere V0.99b"));
}

// With no settings file the input dialogs start in the user's videos folder; the right one,
// with no right folder stored, where the left one was confirmed. A stored folder wins.
void SummaryTest::firstStartFolders() {
  {
    WindowFixture f;
    f.firstStartFolder = "C:\\home\\ana\\Videos\\";
    f.drives.put("C:\\clips\\a_L.avi");
    f.start();
    f.dialogs.answer(std::vector<std::string>{"C:\\clips\\a_L.avi"});
    f.dialogs.answer(std::nullopt);
    f.window().M1Click();
    QCOMPARE(f.dialogs.openRequests.size(), std::size_t{2});
    QCOMPARE(f.dialogs.openRequests[0].initialFolder, std::string("C:\\home\\ana\\Videos\\"));
    QCOMPARE(f.dialogs.openRequests[1].initialFolder, std::string("C:\\clips\\"));
  }
  {
    WindowFixture f;
    f.firstStartFolder = "C:\\home\\ana\\Videos\\";
    f.drives.put(WindowFixture::kSettings,
                 qm::test::crlf("[File]\nPath Left=C:\\stored\\\nPath Right=\n"));
    f.drives.put("C:\\clips\\a_L.avi");
    f.start();
    f.dialogs.answer(std::vector<std::string>{"C:\\clips\\a_L.avi"});
    f.dialogs.answer(std::nullopt);
    f.window().M1Click();
    QCOMPARE(f.dialogs.openRequests.size(), std::size_t{2});
    QCOMPARE(f.dialogs.openRequests[0].initialFolder, std::string("C:\\stored\\"));
    QCOMPARE(f.dialogs.openRequests[1].initialFolder, std::string("C:\\clips\\"));
  }
}

// An installed copy keeps its settings and presets in the user's configuration folder.
void SummaryTest::settingsInTheirOwnFolder() {
  WindowFixture f;
  f.settingsFolder = "C:\\cfg";
  f.drives.put("C:\\cfg\\quillmere.ini", qm::test::crlf("[Output]\nFormat=2\n"));
  f.drives.put("C:\\cfg\\quillmere.prs", qm::test::crlf("[Presets]\nmine=-c:v ffv1\n"));
  f.start();
  QCOMPARE(f.window().options().RadioGroup_Output_Format, 2);
  QCOMPARE(f.find<QComboBox>("ComboBox_FF_codec")->itemText(0), QString("mine"));
  f.clickItem("RadioGroup_Output_Format", 1);
  f.window().close();
  QVERIFY(f.drives.read("C:\\cfg\\quillmere.ini").find("Format=1") != std::string::npos);
  QVERIFY(!f.drives.exists(WindowFixture::kSettings));
}

int runSummaryTest(int argc, char** argv) {
  SummaryTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "summary_test.moc"
