// The window's behaviour: dependent controls, key-release copies, the edit commands, activation,
// and "Convert files" started from the window.
#include "app/radiogroup.h"
#include "apptests.h"
#include "batch/conversionsession.h"
#include "platform/error.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

#include <map>

// A Qt Test object: QTest::qExec runs each private slot as a test in the order declared, and each
// slot ending in _data fills the rows that the slot of the same name without it fetches with
// QFETCH.
class WindowTest : public QObject {
  Q_OBJECT

private slots:
  void checkBoxRules_data();
  void checkBoxRules();
  void radioRules_data();
  void radioRules();
  void radioGroupIndex_data();
  void radioGroupIndex();
  void rulesFollowSettingsLoad();
  void keyReleaseCopies_data();
  void keyReleaseCopies();
  void editCommandsEnabling();
  void ctrlSStartsRun_data();
  void ctrlSStartsRun();
  void runErrorShownAndWindowStaysUsable();
  void windowRunWritesWhatTheCoreWrites();
  void laterActivationKeepsOptions();
  void busyWhileRunning();
  void noControlMovesUnderThePointer();
  void ctrlQQuits();
};

namespace {

// Notes what the window shows while the run starts the batch file, then fails the start.
class ObservingLauncher : public qm::Launcher {
public:
  // Called when the run starts the batch file. It notes the status bar text and whether the wait
  // cursor is on at that moment, then throws, so that the run sees the start fail.
  // busyWhileRunning checks both notes and the message the failed start leaves.
  void open(const qm::LaunchRequest& request) override {
    statusText = statusBar->currentMessage();
    const QCursor* cursor = QApplication::overrideCursor();
    waitCursor = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
    throw qm::UserError("Cannot start \"" + request.file + "\". No such program.");
  }
  // Null until the test sets it after start(); open dereferences it, so it must be set before any
  // run launches anything.
  QStatusBar* statusBar = nullptr;
  QString statusText;
  bool waitCursor = false;
};

// Tests only the enabled state, not whether the control is on the page now shown.
bool enabled(WindowFixture& f, const QString& name) {
  return f.find(name)->isEnabled();
}

// Uses isHidden, not isVisible: a control on a tab page that is not shown is not visible, yet it
// is not hidden, so this reads only the show or hide state that a rule sets.
bool shown(WindowFixture& f, const QString& name) {
  return !f.find(name)->isHidden();
}

// Maps each path to its contents, so two drive sets can be compared by name and content with one
// ==.
std::map<std::string, std::string> filesUnder(qm::test::TempDrives& drives) {
  std::map<std::string, std::string> files;
  for (const std::string& path : drives.allFiles()) {
    files[path] = drives.read(path);
  }
  return files;
}

} // namespace

// Each row is a master check box and the controls it enables.
void WindowTest::checkBoxRules_data() {
  QTest::addColumn<QString>("box");
  QTest::addColumn<QStringList>("dependents");
  QTest::newRow("final size") << "CheckBox_change_final_HV"
                              << QStringList{"Edit_final_H", "Edit_final_V", "Edit_Blur"};
  QTest::newRow("ffmpeg") << "CheckBox_ffmpeg_make" << QStringList{"CheckBox_Execute_ffmpeg"};
  QTest::newRow("VirtualDub") << "CheckBox_VD_MakeJobs"
                              << QStringList{"CheckBox_Execute_VD", "CheckBox_2VD"};
}

// A click enables the dependents; another greys them out and leaves them checked.
void WindowTest::checkBoxRules() {
  QFETCH(QString, box);
  QFETCH(QStringList, dependents);
  WindowFixture f;
  f.start();
  // At start the master is off, so every dependent begins disabled.
  for (const QString& d : dependents) {
    QVERIFY(!enabled(f, d));
  }
  f.click(box);
  for (const QString& d : dependents) {
    QVERIFY(enabled(f, d));
    // Only the check boxes are clicked. The check expects one click to check them, so they start
    // unchecked; edit boxes need only be enabled.
    if (auto* check = qobject_cast<QCheckBox*>(f.find(d))) {
      f.click(d);
      QVERIFY(check->isChecked());
    }
  }
  // The second click turns the master off. The dependents grey out but keep their checked state,
  // so disabling does not clear them.
  f.click(box);
  for (const QString& d : dependents) {
    QVERIFY(!enabled(f, d));
    if (auto* check = qobject_cast<QCheckBox*>(f.find(d))) {
      QVERIFY(check->isChecked());
    }
  }
}

// onItem is the item that turns the dependents on and offItem one that turns them off;
// byVisibility says whether the rule shows and hides them or enables and disables them. For
// example, frame rate item 9 enables the numerator and denominator, and item 4 disables them
// again.
void WindowTest::radioRules_data() {
  QTest::addColumn<QString>("group");
  QTest::addColumn<int>("onItem");
  QTest::addColumn<int>("offItem");
  QTest::addColumn<QStringList>("dependents");
  QTest::addColumn<bool>("byVisibility");
  QTest::newRow("user frame rate")
      << "RadioGroup_FrameRates" << 9 << 4 << QStringList{"Edit_FR_Num", "Edit_FR_Den"} << false;
  QTest::newRow("pictures") << "RadioGroup_Import_Options" << 2 << 1
                            << QStringList{"Label_picture_FR", "Edit_import_picture_FR"} << true;
}

void WindowTest::radioRules() {
  QFETCH(QString, group);
  QFETCH(int, onItem);
  QFETCH(int, offItem);
  QFETCH(QStringList, dependents);
  QFETCH(bool, byVisibility);
  WindowFixture f;
  f.start();
  // Picks the shown or the enabled test once per row, so one loop serves both kinds of rule.
  const auto state = [&](const QString& d) { return byVisibility ? shown(f, d) : enabled(f, d); };
  for (const QString& d : dependents) {
    QVERIFY(!state(d));
  }
  f.clickItem(group, onItem);
  for (const QString& d : dependents) {
    QVERIFY(state(d));
  }
  f.clickItem(group, offItem);
  for (const QString& d : dependents) {
    QVERIFY(!state(d));
  }
}

// The settings load at start and a layout load restate every rule.
void WindowTest::radioGroupIndex_data() {
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("to");
  QTest::addColumn<int>("selected");
  QTest::addColumn<QList<int>>("signalled");
  // Columns: the index set first, the index then set, the index expected, and the values
  // signalled. For "past the items", from 1 to 3 with items 0 to 2 selects none (-1), and -1 is
  // signalled once because the selection changed. From -1 to 3 leaves -1, so nothing is signalled.
  QTest::newRow("an item") << 0 << 2 << 2 << QList<int>{2};
  QTest::newRow("none") << 1 << -1 << -1 << QList<int>{-1};
  QTest::newRow("past the items") << 1 << 3 << -1 << QList<int>{-1};
  QTest::newRow("below -1") << 1 << -4 << -1 << QList<int>{-1};
  QTest::newRow("none, then past the items") << -1 << 3 << -1 << QList<int>{};
  QTest::newRow("none, then below -1") << -1 << -4 << -1 << QList<int>{};
  QTest::newRow("the same item") << 1 << 1 << 1 << QList<int>{};
}

// An index outside the items selects none, whatever was selected before; only a change is
// signalled.
void WindowTest::radioGroupIndex() {
  QFETCH(int, from);
  QFETCH(int, to);
  QFETCH(int, selected);
  QFETCH(QList<int>, signalled);
  // Three items, so the valid indexes are 0, 1 and 2.
  RadioGroup group("Group", {"a", "b", "c"}, 1);
  // Set before the spy is made, so that only the change under test is recorded.
  group.setItemIndex(from);
  QCOMPARE(group.itemIndex(), from);
  QSignalSpy spy(&group, &RadioGroup::itemIndexChanged);
  group.setItemIndex(to);
  QCOMPARE(group.itemIndex(), selected);
  QList<int> emitted;
  for (const auto& arguments : spy) {
    emitted << arguments.at(0).toInt();
  }
  QCOMPARE(emitted, signalled);
}

// A settings file turns every rule's master on; a layout file then turns the masters off, and each
// dependent must follow both loads without a message.
void WindowTest::rulesFollowSettingsLoad() {
  WindowFixture f;
  f.drives.put(WindowFixture::kSettings, qm::test::crlf(R"([Input]
Import Options=2
[Frames]
Progressive Frame Rates=9
[Output]
Change Resolution=1
Makeffmpeg=1
MakeVDJobs=0
Execute VirtualDub=1
)"));
  f.drives.put("C:\\lay\\off.lay", qm::test::crlf(R"([Output]
Change Resolution=0
Makeffmpeg=0
MakeVDJobs=1
)"));
  f.start();
  QVERIFY(f.prompts.messages.isEmpty());
  for (const char* on : {"Label_picture_FR", "Edit_import_picture_FR"}) {
    QVERIFY(shown(f, on));
  }
  for (const char* on : {"Edit_FR_Num", "Edit_FR_Den", "Edit_final_H", "Edit_final_V", "Edit_Blur",
                         "CheckBox_Execute_ffmpeg"}) {
    QVERIFY2(enabled(f, on), on);
  }
  // MakeVDJobs=0 greys it out, yet Execute VirtualDub=1 still checks it: the load sets the value
  // even of a disabled dependent.
  QVERIFY(!enabled(f, "CheckBox_Execute_VD"));
  QVERIFY(f.find<QCheckBox>("CheckBox_Execute_VD")->isChecked());

  // The layout leaves out Import Options, Frame Rates and Execute VirtualDub, yet the checks below
  // expect those controls in their off states after the load, so keys the layout omits do not keep
  // their loaded values.
  f.dialogs.answer(std::vector<std::string>{"C:\\lay\\off.lay"});
  f.window().LoadLayout1Click();
  QVERIFY(f.prompts.messages.isEmpty());
  for (const char* off : {"Label_picture_FR", "Edit_import_picture_FR"}) {
    QVERIFY(!shown(f, off));
  }
  for (const char* off : {"Edit_FR_Num", "Edit_FR_Den", "Edit_final_H", "Edit_final_V", "Edit_Blur",
                          "CheckBox_Execute_ffmpeg"}) {
    QVERIFY2(!enabled(f, off), off);
  }
  QVERIFY(enabled(f, "CheckBox_Execute_VD"));
  QVERIFY(!f.find<QCheckBox>("CheckBox_Execute_VD")->isChecked());
}

// An option takes the edit's text on a key release. setText sends no key, so pasted text is not
// copied until some key, even Shift or an arrow, is released. Text that is not a valid integer
// gives a message, and the option keeps its last valid value.
void WindowTest::keyReleaseCopies_data() {
  QTest::addColumn<QString>("edit");
  QTest::addColumn<QString>("pasted"); // put in without a key release
  QTest::addColumn<QList<int>>("keys");
  QTest::addColumn<QString>("copied");
  QTest::addColumn<QStringList>("messages");
  const QList<int> tail{Qt::Key_End,       Qt::Key_Backspace, Qt::Key_Backspace,
                        Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace};
  QTest::newRow("prefix typed") << "Edit_Prefix"
                                << "" << QList<int>{Qt::Key_P, Qt::Key_1} << "p1" << QStringList{};
  QTest::newRow("prefix pasted, not yet copied") << "Edit_Prefix"
                                                 << "pasted" << QList<int>{} << "" << QStringList{};
  QTest::newRow("prefix copied on shift")
      << "Edit_Prefix"
      << "pasted" << QList<int>{Qt::Key_Shift} << "pasted" << QStringList{};
  // The numerator starts as "30000" (End then 7 gives "300007"). The first four backspaces leave
  // "3000", "300", "30" and "3", each copied. The fifth empties the box: that release fails and
  // the option stays 3.
  QTest::newRow("numerator emptied")
      << "Edit_FR_Num"
      << "" << tail << "3" << QStringList{"'' is not a valid integer value"};
  QTest::newRow("numerator typed")
      << "Edit_FR_Num"
      << "" << QList<int>{Qt::Key_End, Qt::Key_7} << "300007" << QStringList{};
  // "1001x" is refused on the release of X, so the option keeps 1001.
  QTest::newRow("denominator letter") << "Edit_FR_Den"
                                      << "" << QList<int>{Qt::Key_End, Qt::Key_X} << "1001"
                                      << QStringList{"'1001x' is not a valid integer value"};
  QTest::newRow("denominator arrow")
      << "Edit_FR_Den"
      << "1000" << QList<int>{Qt::Key_Left} << "1000" << QStringList{};
}

void WindowTest::keyReleaseCopies() {
  QFETCH(QString, edit);
  QFETCH(QString, pasted);
  QFETCH(QList<int>, keys);
  QFETCH(QString, copied);
  QFETCH(QStringList, messages);
  WindowFixture f;
  f.start();
  // Item 9 enables the frame rate edits, so that they take keys.
  f.clickItem("RadioGroup_FrameRates", 9);
  auto* box = f.find<QLineEdit>(edit);
  if (!pasted.isEmpty()) {
    box->setText(pasted);
  }
  // keyClick sends a press and a release, so each key here ends in one release.
  for (const int key : keys) {
    QTest::keyClick(box, static_cast<Qt::Key>(key));
  }
  const qm::ConversionOptions o = f.window().options();
  // The option field that this edit copies into, turned into text so that one compare serves all
  // three edits.
  const std::string field = edit == "Edit_Prefix"   ? o.FilePrefix
                            : edit == "Edit_FR_Num" ? std::to_string(o.UserFrNum)
                                                    : std::to_string(o.UserFrDen);
  QCOMPARE(QString::fromStdString(field), copied);
  QCOMPARE(f.prompts.messages, messages);
}

// Cut and copy need a selection in the focused edit box, paste needs text on the clipboard and
// an edit box with the focus.
void WindowTest::editCommandsEnabling() {
  WindowFixture f;
  f.start();
  QAction* cut = f.window().findChild<QAction*>("EditCut1");
  QAction* copy = f.window().findChild<QAction*>("EditCopy1");
  QAction* paste = f.window().findChild<QAction*>("EditPaste1");
  // Cleared so that paste starts disabled, whatever an earlier test or the desktop left on the
  // clipboard.
  QApplication::clipboard()->clear();
  auto* prefix = f.find<QLineEdit>("Edit_Prefix");
  f.showPageOf(prefix);
  prefix->setText("abc");
  prefix->setFocus();
  // Focus changes arrive through the event loop, so the test waits for them instead of checking at
  // once.
  QTRY_COMPARE(QApplication::focusWidget(), prefix);
  QVERIFY(!cut->isEnabled() && !copy->isEnabled() && !paste->isEnabled());

  prefix->selectAll();
  QVERIFY(cut->isEnabled() && copy->isEnabled());
  cut->trigger();
  QCOMPARE(prefix->text(), QString());
  QCOMPARE(QApplication::clipboard()->text(), QString("abc"));
  QVERIFY(!cut->isEnabled() && !copy->isEnabled() && paste->isEnabled());

  paste->trigger();
  QCOMPARE(prefix->text(), QString("abc"));
  // A check box is not an edit box, so paste greys out even with text on the clipboard.
  auto* reverse = f.find("CheckBox_Reverse_LR");
  reverse->setFocus();
  QTRY_COMPARE(QApplication::focusWidget(), reverse);
  QVERIFY(!paste->isEnabled());
}

// Controls of several kinds (edit, check box, radio group, combo box, button), so that Ctrl+S is
// shown to reach "Convert files" wherever the focus is.
void WindowTest::ctrlSStartsRun_data() {
  QTest::addColumn<QString>("control");
  for (const char* name : {"Edit_Prefix", "CheckBox_Deshake", "RadioGroup_Repeat",
                           "ComboBox_FF_codec", "Edit_VD2", "CheckBox_ffmpeg_make", "Button5"}) {
    QTest::newRow(name) << name;
  }
}

void WindowTest::ctrlSStartsRun() {
  QFETCH(QString, control);
  WindowFixture f;
  f.start();
  QWidget* w = f.find(control);
  f.showPageOf(w);
  // A group that takes no focus itself and has no focus proxy hands the key to one of its radio
  // buttons instead.
  if (w->focusProxy() == nullptr && w->focusPolicy() == Qt::NoFocus) {
    w = w->findChildren<QRadioButton*>().front();
  }
  w->setFocus();
  QTRY_VERIFY(w->hasFocus() || w->isAncestorOf(QApplication::focusWidget()));
  // Cancelling the left dialog ends the run after its first request, which is all this test
  // checks. With no first-start folder given to the fixture, the dialog opens in the program's
  // folder.
  f.dialogs.answer(std::nullopt);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  QCOMPARE(f.dialogs.openRequests.size(), std::size_t{1});
  QCOMPARE(f.dialogs.openRequests[0].title,
           std::string("Select left input video clip(s)/pictures"));
  QCOMPARE(f.dialogs.openRequests[0].initialFolder, std::string(WindowFixture::kExeFolder));
  QVERIFY(f.prompts.messages.isEmpty());
}

void WindowTest::runErrorShownAndWindowStaysUsable() {
  WindowFixture f;
  f.drives.put("C:\\clips\\a_L.avi");
  f.drives.put("C:\\clips\\a_R.avi");
  f.start();
  // An option read by a stage fails at the first pair, after the selection. (The Offset box is
  // read before any dialog; the offset tests check it.)
  f.find<QLineEdit>("Edit_Audio_Frames_Cut")->setText("abc");
  f.dialogs.answer(std::vector<std::string>{"C:\\clips\\a_L.avi"});
  f.dialogs.answer(std::vector<std::string>{"C:\\clips\\a_R.avi"});
  // Goes through the action, as the menu and the shortcut do, rather than calling the handler.
  f.window().findChild<QAction*>("M1")->trigger();
  QCOMPARE(f.prompts.messages, QStringList{"'abc' is not a valid integer value"});
  // The wait cursor is taken off even though the run failed.
  QCOMPARE(QApplication::overrideCursor(), nullptr);
  // The selection had been made: the remembered folders moved before the failure.
  QCOMPARE(f.window().options().PathLeft, std::string("C:\\clips\\"));
  QCOMPARE(f.window().options().PathRight, std::string("C:\\clips\\"));

  // Runs two and three: the failed run made two dialog requests, so the third starts in the folder
  // it remembered. The cancelled run adds no second message.
  f.dialogs.answer(std::nullopt);
  QTest::keyClick(f.find("Edit_Offset"), Qt::Key_S, Qt::ControlModifier);
  QCOMPARE(f.dialogs.openRequests.size(), std::size_t{3});
  QCOMPARE(f.dialogs.openRequests[2].initialFolder, std::string("C:\\clips\\"));
  QCOMPARE(f.prompts.messages.size(), 1);
}

// Options set by clicks and typing reach the run as the record a front end builds by hand.
void WindowTest::windowRunWritesWhatTheCoreWrites() {
  // Runs the window by clicks and typing on one set of drives, and the core by hand on a second
  // set with the same inputs. The written files, the launches and the remembered right folder must
  // be the same.
  const std::vector<std::string> left{"C:\\clips\\a_L.avi", "C:\\clips\\b_L.avi"};
  const std::vector<std::string> right{"D:\\right\\a_R.avi", "D:\\right\\b_R.avi"};
  const auto putInputs = [&](qm::test::TempDrives& drives) {
    // Where the started batch file finds ffmpeg with no location chosen.
    drives.put("C:\\windows\\ffmpeg.exe", "MZ");
    for (const auto& file : left) {
      drives.put(file);
    }
    for (const auto& file : right) {
      drives.put(file);
    }
  };

  WindowFixture f;
  putInputs(f.drives);
  f.start();
  f.clickItem("RadioGroup_Output_Format", 1);
  f.click("CheckBox_change_final_HV");
  f.click("CheckBox_ffmpeg_make");
  f.click("CheckBox_Execute_ffmpeg");
  f.click("CheckBox_HML");
  f.clickItem("RadioGroup_Repeat", 3);
  f.find<QComboBox>("ComboBox_Colour")->setCurrentIndex(2);
  auto* prefix = f.find<QLineEdit>("Edit_Prefix");
  f.showPageOf(prefix);
  QTest::keyClicks(prefix, "p_");
  f.find<QLineEdit>("Edit_coding_presets")->setText("-c:v ffv1");
  f.find<QLineEdit>("Edit_Video_Extension")->setText(".mkv");
  f.dialogs.answer(left);
  f.dialogs.answer(right);
  QTest::keyClick(prefix, Qt::Key_S, Qt::ControlModifier);
  QVERIFY(f.prompts.messages.isEmpty());

  // The options the window starts with; each change made in the window above is then set on this
  // record by hand.
  qm::ConversionOptions byHand = qm::optionsAtStart(WindowFixture::kExeFolder);
  byHand.RadioGroup_Output_Format = 1;
  byHand.CheckBox_change_final_HV = true;
  byHand.CheckBox_ffmpeg_make = true;
  byHand.CheckBox_Execute_ffmpeg = true;
  byHand.CheckBox_HML = true;
  byHand.RadioGroup_Repeat = 3;
  byHand.ComboBox_Colour = 2;
  // Typing the prefix copies it into both fields on key release, so both are set here.
  byHand.Edit_Prefix = byHand.FilePrefix = "p_";
  byHand.Edit_coding_presets = "-c:v ffv1";
  byHand.Edit_Video_Extension = ".mkv";
  qm::test::TempDrives drives;
  putInputs(drives);
  qm::test::FakeDialogs dialogs;
  dialogs.answer(left);
  dialogs.answer(right);
  qm::test::RecordingLauncher launcher;
  qm::ConversionSession session(drives.files(), {});
  // The remembered folders start from the stored paths, as the window's do, and askInputFiles
  // moves them to where the files were chosen.
  qm::RememberedFolders folders{byHand.PathLeft, byHand.PathRight, {}};
  const auto inputs = qm::askInputFiles(byHand, dialogs, folders);
  QVERIFY(inputs.has_value());
  // Launch makes the run start the batch file, so that launching through the recording launcher
  // below has something to record.
  qm::RunOutcome outcome = session.run(byHand, *inputs, folders, qm::EncoderStart::Launch);
  session.launch(outcome, launcher);

  QCOMPARE(outcome.pairCount, 2);
  const auto written = filesUnder(f.drives);
  QCOMPARE(written, filesUnder(drives));
  QVERIFY(written.size() > left.size() + right.size());
  QVERIFY(!launcher.launches.empty());
  QVERIFY(f.launcher.launches == launcher.launches);
  QCOMPARE(f.window().options().PathRight, folders.PathRight);
}

// Closing the About box activates the window again: the preset list is read anew, while the
// options, the selected preset and its boxes stay as the user left them.
void WindowTest::laterActivationKeepsOptions() {
  WindowFixture f;
  // Codec=1 selects the second preset, "b", and fills the preset box from it.
  f.drives.put(WindowFixture::kSettings, qm::test::crlf("[Output]\nFormat=2\nCodec=1\n"));
  f.drives.put(WindowFixture::kPresets,
               qm::test::crlf("[Presets]\na=-c:v a\nb=-c:v b\n[Extensions]\na=.a\nb=.b\n"));
  f.start();
  auto* codec = f.find<QComboBox>("ComboBox_FF_codec");
  QCOMPARE(f.window().options().RadioGroup_Output_Format, 2);
  QCOMPARE(codec->currentText(), QString("b"));
  QCOMPARE(f.find<QLineEdit>("Edit_coding_presets")->text(), QString("-c:v b"));

  f.clickItem("RadioGroup_Output_Format", 1);
  f.find<QLineEdit>("Edit_coding_presets")->setText("-c:v mine");
  // Rewritten while the window runs: a new first item shifts "b" to index 2 and changes its text,
  // and the file has no [Extensions].
  f.drives.put(WindowFixture::kPresets,
               qm::test::crlf("[Presets]\nc=-c:v c\na=-c:v a\nb=-c:v new\n"));
  f.window().HelpAbout1Execute();
  // Another window takes the activation, so that activating the main window again is a real change
  // that re-reads the presets.
  QWidget other;
  other.show();
  QVERIFY(QTest::qWaitForWindowActive(&other));
  f.window().activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&f.window()));

  QCOMPARE(f.window().options().RadioGroup_Output_Format, 1);
  QStringList items;
  for (int i = 0; i < codec->count(); ++i) {
    items << codec->itemText(i);
  }
  QCOMPARE(items, (QStringList{"c", "a", "b"}));
  // The selection follows the name "b" to index 2 rather than staying at index 1, which is now
  // "a". The user's preset text and the extension ".b" are kept, not replaced by "-c:v new" or
  // cleared.
  QCOMPARE(codec->currentIndex(), 2);
  QCOMPARE(f.find<QLineEdit>("Edit_coding_presets")->text(), QString("-c:v mine"));
  QCOMPARE(f.find<QLineEdit>("Edit_Video_Extension")->text(), QString(".b"));
  QVERIFY(f.prompts.messages.isEmpty());
}

// A run shows the wait cursor and its progress in the status bar; both are gone afterwards, and
// a start that failed is reported.
void WindowTest::busyWhileRunning() {
  WindowFixture f;
  for (const char* file : {"C:\\v\\a_L.avi", "C:\\v\\b_L.avi", "C:\\v\\c_L.avi"}) {
    f.drives.put(file);
  }
  f.drives.put("C:\\windows\\ffmpeg.exe", "MZ");
  ObservingLauncher observer;
  // Set before start(), since the window picks its launcher when it is made.
  f.launcherInUse = &observer;
  f.start();
  // The status bar exists only once the window is started.
  observer.statusBar = f.window().statusBar();
  f.clickItem("RadioGroup_Input_Format", 1);
  f.click("CheckBox_ffmpeg_make");
  f.click("CheckBox_Execute_ffmpeg");
  f.dialogs.answer(std::vector<std::string>{"C:\\v\\a_L.avi", "C:\\v\\b_L.avi", "C:\\v\\c_L.avi"});
  f.window().M1Click();

  QVERIFY(observer.waitCursor);
  // The launch comes after the last pair, so the status still shows pair 3 of 3 at that moment.
  QCOMPARE(observer.statusText, QString("Converting: pair 3 of 3"));
  QCOMPARE(QApplication::overrideCursor(), nullptr);
  QCOMPARE(f.window().statusBar()->currentMessage(), QString());
  QCOMPARE(f.prompts.messages.size(), 1);
  QVERIFY(f.prompts.messages[0].startsWith("Cannot start \"C:\\v\\"));
}

// Runs every slot of WindowTest; the result is 0 when all pass and nonzero otherwise.
int runWindowTest(int argc, char** argv) {
  WindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"

namespace {

// Where every shown widget of `window` stands, in the window's coordinates.
std::map<QWidget*, QRect> geometries(QWidget& window) {
  // Positions are mapped into the window's coordinates, so a moved parent shows as a move of each
  // child. Widgets not visible, such as those on other pages, are left out.
  std::map<QWidget*, QRect> where;
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (w->isVisible()) {
      where[w] = QRect(w->mapTo(&window, QPoint(0, 0)), w->size());
    }
  }
  return where;
}

// Lets the window lay itself out again, which takes more than one pass of the event loop.
void settle() {
  // Waits 10 ms while processing events, enough for the layout passes that a hover can start.
  QTest::qWait(10);
}

} // namespace

// The pointer resting on a control shows its hint; no control moves or changes its size for it,
// so that a click lands where the pointer rests.
void WindowTest::noControlMovesUnderThePointer() {
  WindowFixture f;
  f.start();
  // Every control shown, so that the pointer can reach each.
  f.clickItem("RadioGroup_Import_Options", 2);
  f.click("CheckBox_change_final_HV");
  f.clickItem("RadioGroup_FrameRates", 9);
  auto* pages = f.find<QTabWidget>("PageControl1");
  QWidget& window = f.window();
  QStringList moved;
  int pointedAt = 0;
  for (int page = 0; page < pages->count(); ++page) {
    pages->setCurrentIndex(page);
    // The pointer rests on the corner of the tab bar, away from the controls, while the page is
    // measured.
    QTest::mouseMove(pages->tabBar(), QPoint(2, 2));
    settle();
    const std::map<QWidget*, QRect> before = geometries(window);
    for (QWidget* control : window.findChildren<QWidget*>()) {
      // Skips hidden widgets, unnamed inner parts of controls, and widgets of other top-level
      // windows.
      if (!control->isVisible() || control->objectName().isEmpty() ||
          control->window() != &window) {
        continue;
      }
      ++pointedAt;
      QTest::mouseMove(control, QPoint(control->width() / 2, control->height() / 2));
      settle();
      for (const auto& [w, rect] : geometries(window)) {
        const auto was = before.find(w);
        // Only widgets present in both snapshots are compared; a widget that appears under the
        // pointer is not counted as moved.
        if (was != before.end() && was->second != rect) {
          moved << QString("%1 moved from %2,%3 %4x%5 to %6,%7 %8x%9 with the pointer on %10")
                       .arg(w->objectName().isEmpty() ? w->metaObject()->className()
                                                      : w->objectName())
                       .arg(was->second.x())
                       .arg(was->second.y())
                       .arg(was->second.width())
                       .arg(was->second.height())
                       .arg(rect.x())
                       .arg(rect.y())
                       .arg(rect.width())
                       .arg(rect.height())
                       .arg(control->objectName());
        }
      }
      // Back to where it began, so that each control is compared with the same window.
      QTest::mouseMove(pages->tabBar(), QPoint(2, 2));
      settle();
    }
  }
  // Guards against a pass that pointed at almost nothing, for example if the pages showed no
  // controls.
  QVERIFY(pointedAt > 50);
  // Controls outside the pages are pointed at once per page and can report the same move each
  // time.
  moved.removeDuplicates();
  // At most ten lines go into the failure message.
  QVERIFY2(moved.isEmpty(), qPrintable(moved.mid(0, 10).join("\n")));
}

// Ctrl+Q quits from wherever the focus is, saving the settings as "Exit" does; Ctrl+S stays
// "Convert files".
void WindowTest::ctrlQQuits() {
  WindowFixture f;
  f.start();
  // Ctrl+Q must not take over the "Convert files" shortcut.
  QCOMPARE(f.window().findChild<QAction*>("M1")->shortcut(), QKeySequence("Ctrl+S"));
  QWidget* prefix = f.find("Edit_Prefix");
  f.showPageOf(prefix);
  prefix->setFocus();
  QTRY_VERIFY(prefix->hasFocus());
  // No settings file yet, so its presence afterwards shows that the quit saved the settings.
  QVERIFY(!f.drives.exists(WindowFixture::kSettings));
  QTest::keyClick(prefix, Qt::Key_Q, Qt::ControlModifier);
  QVERIFY(f.window().isHidden());
  QVERIFY(f.drives.exists(WindowFixture::kSettings));
  // No dialog was asked for, so Ctrl+Q did not start a run.
  QVERIFY(f.dialogs.openRequests.empty());
}
