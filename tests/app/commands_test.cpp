// The settings commands as the window starts them: saving at close, layouts, the tool pickers,
// the Deshaker settings import and the preset buttons.
#include "app/radiogroup.h"
#include "apptests.h"
#include "platform/inifile.h"
#include "settings/optiontable.h"
#include "settings/settingsfile.h"
#include "windowfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>

class CommandsTest : public QObject {
  Q_OBJECT

private slots:
  void closeSavesSettings_data();
  void closeSavesSettings();
  void badRateReportedAtStart();
  void unreadablePresetsKeepTheSettings_data();
  void unreadablePresetsKeepTheSettings();
  void layoutRoundTrip();
  void everyStoredControlRoundTrips();
  void queueJobsBoxTakesWhatTheSettingsTake();
  void pickers_data();
  void pickers();
  void pickerRefusesALinuxProgram();
  void deshakerImport_data();
  void deshakerImport();
  void presetCommands();
  void presetTypedName();
};

namespace {

QStringList itemsOf(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) {
    items << box->itemText(i);
  }
  return items;
}

std::string text(WindowFixture& f, const char* name) {
  if (auto* label = qobject_cast<QLabel*>(f.find(name))) {
    return label->text().toStdString();
  }
  return f.find<QLineEdit>(name)->text().toStdString();
}

// Makes the file at `winPath` one that is there but cannot be read: without read permission or,
// for a user whom permissions do not stop, a link to a kernel setting that is write-only even
// for the administrator. False when neither is possible here.
bool makeUnreadable(qm::test::TempDrives& drives, const std::string& winPath) {
#ifdef _WIN32
  // Windows has neither (a file without read permission takes an access control list).
  (void)drives;
  (void)winPath;
  return false;
#else
  namespace fs = std::filesystem;
  const fs::path host = drives.host(winPath);
  fs::permissions(host, fs::perms::owner_write);
  if (!std::ifstream(host)) {
    return true;
  }
  const fs::path writeOnly = "/proc/sys/vm/drop_caches";
  std::error_code error;
  if (!fs::is_regular_file(writeOnly, error) || std::ifstream(writeOnly)) {
    return false;
  }
  fs::remove(host);
  fs::create_symlink(writeOnly, host);
  return true;
#endif
}

// Removes a file when the test ends, passed or not, so that nothing follows a link out of the
// temporary drives to change what it points at.
struct RemovedAtEnd {
  std::filesystem::path host;
  ~RemovedAtEnd() {
    std::error_code ignored;
    std::filesystem::remove(host, ignored);
  }
};

} // namespace

void CommandsTest::closeSavesSettings_data() {
  QTest::addColumn<bool>("byExit");
  QTest::addColumn<bool>("blocked"); // a folder stands where the settings file goes
  QTest::newRow("E&xit") << true << false;
  QTest::newRow("close button") << false << false;
  QTest::newRow("close button, unwritable") << false << true;
}

// Both ways of closing save the settings; a save that fails is reported and the window closes.
void CommandsTest::closeSavesSettings() {
  QFETCH(bool, byExit);
  QFETCH(bool, blocked);
  WindowFixture f;
  if (blocked) {
    f.drives.makeFolder(WindowFixture::kSettings);
  }
  f.start();
  f.clickItem("RadioGroup_Output_Format", 3);
  f.click("CheckBox_Deshake");
  auto* prefix = f.find<QLineEdit>("Edit_Prefix");
  f.showPageOf(prefix);
  QTest::keyClicks(prefix, "x_");
  if (byExit) {
    f.window().findChild<QAction*>("FileExit1")->trigger();
  } else {
    f.window().close();
  }
  QVERIFY(f.window().isHidden());
  if (blocked) {
    QCOMPARE(f.prompts.messages, QStringList{"Unable to write to C:\\prog\\quillmere.ini"});
    return;
  }
  QVERIFY(f.prompts.messages.isEmpty());
  const auto ini = qm::IniFile::fromText(f.drives.read(WindowFixture::kSettings));
  QCOMPARE(ini.value("Output", "Format"), std::optional<std::string>("3"));
  QCOMPARE(ini.value("Input", "Deshaker"), std::optional<std::string>("1"));
  QCOMPARE(ini.value("File", "Prefix"), std::optional<std::string>("x_"));
  QCOMPARE(ini.value("File", "Path Left"), std::optional<std::string>(WindowFixture::kExeFolder));
  // Every stored key of its section, as many as the option table holds.
  const auto outputKeys = std::ranges::count_if(qm::optionTable(), [](const qm::OptionRow& o) {
    return qm::isStored(o) && std::string_view(o.section) == "Output";
  });
  QCOMPARE(ini.keys("Output").size(), static_cast<std::size_t>(outputKeys));
}

// A frame rate in the settings file that is not a whole number is reported at start; the keys
// after it still load, and the text stays in its box.
void CommandsTest::badRateReportedAtStart() {
  WindowFixture f;
  f.drives.put(
      WindowFixture::kSettings,
      qm::test::crlf("[Final]\nUser FR Num=25.5\n[File]\nffmpeg location=C:\\ff\\ffmpeg.exe\n"));
  f.start();
  QCOMPARE(f.prompts.messages, QStringList{"'25.5' is not a valid integer value"});
  QCOMPARE(text(f, "Label_ffmpeg"), std::string("C:\\ff\\ffmpeg.exe"));
  QCOMPARE(text(f, "Edit_FR_Num"), std::string("25.5"));
  QCOMPARE(f.window().options().UserFrNum, 30000);
}

void CommandsTest::unreadablePresetsKeepTheSettings_data() {
  QTest::addColumn<bool>("byLayout");
  QTest::newRow("at start") << false;
  QTest::newRow("by a layout") << true;
}

// A preset file that cannot be read is reported, and the loaded options stand all the same, so
// that the save at close keeps them.
void CommandsTest::unreadablePresetsKeepTheSettings() {
  QFETCH(bool, byLayout);
  WindowFixture f;
  const std::string options = qm::test::crlf("[Output]\nFormat=2\nCodec=0\n");
  f.drives.put(WindowFixture::kPresets, qm::test::crlf("[Presets]\na=-c:v a\n"));
  f.drives.put(byLayout ? "C:\\lay\\two.lay" : WindowFixture::kSettings, options);
  const RemovedAtEnd presets{f.drives.host(WindowFixture::kPresets)};
  if (!byLayout && !makeUnreadable(f.drives, WindowFixture::kPresets)) {
    QSKIP("no unreadable file can be made here");
  }
  f.start();
  if (byLayout) {
    if (!makeUnreadable(f.drives, WindowFixture::kPresets)) {
      QSKIP("no unreadable file can be made here");
    }
    f.dialogs.answer(std::vector<std::string>{"C:\\lay\\two.lay"});
    f.window().LoadLayout1Click();
  }
  QCOMPARE(f.prompts.messages,
           QStringList{"Cannot open file \"C:\\prog\\quillmere.prs\". Permission denied"});
  QCOMPARE(f.window().options().RadioGroup_Output_Format, 2);
  f.window().close();
  const auto ini = qm::IniFile::fromText(f.drives.read(WindowFixture::kSettings));
  QCOMPARE(ini.value("Output", "Format"), std::optional<std::string>("2"));
}

// A saved layout, loaded after other changes, brings back every stored option.
void CommandsTest::layoutRoundTrip() {
  WindowFixture f;
  f.start();
  f.clickItem("RadioGroup_Input_Format", 2);
  f.clickItem("RadioGroup_Colour_Match", 1);
  f.click("CheckBox_VD_MakeJobs");
  f.click("CheckBox_2VD");
  f.find<QLineEdit>("Edit_Blur")->setText(" 0.5 ");
  f.dialogs.answer(std::vector<std::string>{"C:\\tools\\Deshaker.vdf"});
  f.click("Button_VDub_Plugin");
  const qm::ConversionOptions saved = f.window().options();

  f.drives.makeFolder("C:\\lay");
  f.dialogs.answerSave("C:\\lay\\mine.lay");
  f.window().findChild<QAction*>("SaveLayout1")->trigger();
  QCOMPARE(f.dialogs.saveRequests.at(0).name, std::string("SaveDialog_SaveLayout"));
  QVERIFY(f.drives.exists("C:\\lay\\mine.lay"));

  f.clickItem("RadioGroup_Input_Format", 0);
  f.click("CheckBox_VD_MakeJobs");
  f.find<QLineEdit>("Edit_Blur")->setText("0");
  f.dialogs.answer(std::nullopt);
  f.window().findChild<QAction*>("LoadLayout1")->trigger();
  QVERIFY(f.window().options() != saved);

  f.dialogs.answer(std::vector<std::string>{"C:\\lay\\mine.lay"});
  f.window().findChild<QAction*>("LoadLayout1")->trigger();
  QCOMPARE(f.dialogs.openRequests.back().name, std::string("OpenDialog_LoadLayout"));
  QVERIFY(f.window().options() == saved);
  QCOMPARE(f.find<QLineEdit>("Edit_Blur")->text(), QString(" 0.5 "));
  QVERIFY(f.find("CheckBox_2VD")->isEnabled());
  QVERIFY(f.prompts.messages.isEmpty());
}

namespace {

// Gives the control `widget` another value than the one it shows, as the user (or, for a path
// label, a picker) would; false for a list with a single item, which has no other.
bool changeValue(QWidget* widget) {
  if (auto* group = qobject_cast<RadioGroup*>(widget)) {
    const int items = static_cast<int>(group->findChildren<QRadioButton*>().size());
    group->setItemIndex((group->itemIndex() + 1) % items);
  } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
    if (list->count() < 2) {
      return false;
    }
    list->setCurrentIndex((list->currentIndex() + 1) % list->count());
  } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
    box->toggle();
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    // A leading digit keeps a number in the form the settings file stores it.
    edit->setText("1" + edit->text());
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(label->text() + "\\x.exe");
  } else {
    return false;
  }
  return true;
}

// What the control `widget` shows, as text.
QString shownValue(QWidget* widget) {
  if (auto* group = qobject_cast<RadioGroup*>(widget)) {
    return QString::number(group->itemIndex());
  }
  if (auto* list = qobject_cast<QComboBox*>(widget)) {
    return QString::number(list->currentIndex());
  }
  if (auto* box = qobject_cast<QCheckBox*>(widget)) {
    return box->isChecked() ? "checked" : "unchecked";
  }
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    return edit->text();
  }
  return qobject_cast<QLabel*>(widget)->text();
}

} // namespace

// Every control of a stored key is read into the options and shown from them: changing it alone
// changes the options, and a layout saved after changing them all shows the same values again
// once each has been changed back.
void CommandsTest::everyStoredControlRoundTrips() {
  WindowFixture f;
  f.start();
  QStringList changed;
  for (const qm::OptionRow& option : qm::optionTable()) {
    if (!qm::isStored(option) || !option.hasControl) {
      continue; // not stored, or a unit-level setting without a control of its own
    }
    QWidget* widget = f.window().findChild<QWidget*>(option.name);
    QVERIFY2(widget != nullptr, option.name);
    const qm::ConversionOptions before = f.window().options();
    if (changeValue(widget)) {
      QVERIFY2(f.window().options() != before, option.name);
      changed << widget->objectName();
    } else {
      // Only the preset list, empty without a preset file, has no other value to take.
      QVERIFY2(option.presetItems, option.name);
    }
  }
  QStringList shown;
  for (const QString& name : changed) {
    shown << shownValue(f.window().findChild<QWidget*>(name));
  }
  const qm::ConversionOptions saved = f.window().options();
  f.drives.makeFolder("C:\\lay");
  f.dialogs.answerSave("C:\\lay\\all.lay");
  f.window().findChild<QAction*>("SaveLayout1")->trigger();

  for (const QString& name : changed) {
    changeValue(f.window().findChild<QWidget*>(name));
  }
  QVERIFY(f.window().options() != saved);
  f.dialogs.answer(std::vector<std::string>{"C:\\lay\\all.lay"});
  f.window().findChild<QAction*>("LoadLayout1")->trigger();
  QVERIFY(f.prompts.messages.isEmpty());
  for (qsizetype i = 0; i < changed.size(); ++i) {
    QCOMPARE(shownValue(f.window().findChild<QWidget*>(changed[i])), shown[i]);
  }
}

// "Encodes at once" takes the counts of the settings file and --jobs: other keys are not typed,
// and a count beyond the most leaves the one the settings gave.
void CommandsTest::queueJobsBoxTakesWhatTheSettingsTake() {
  WindowFixture f;
  f.start();
  const std::int32_t loaded = f.window().options().QueueJobs;
  auto* box = f.find<QLineEdit>("Edit_Queue_Jobs");
  box->clear();
  QTest::keyClicks(box, "3x-");
  QCOMPARE(box->text(), QString("3"));
  QCOMPARE(f.window().options().QueueJobs, 3);
  box->setText("5000");
  QVERIFY(!box->hasAcceptableInput());
  QCOMPARE(f.window().options().QueueJobs, loaded);
  box->setText("1024");
  QCOMPARE(f.window().options().QueueJobs, 1024);
}

void CommandsTest::pickers_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("dialog");
  QTest::addColumn<QString>("shownIn");
  QTest::newRow("Button1") << "Button1"
                           << "OpenDialog_vcf_left"
                           << "Edit_vcf_deint";
  QTest::newRow("Button2") << "Button2"
                           << "OpenDialog_vcf"
                           << "Edit_vcf_separate";
  QTest::newRow("Button3") << "Button3"
                           << "OpenDialog_vcf_LR"
                           << "Edit_vcf_LR";
  QTest::newRow("Button4") << "Button4"
                           << "OpenDialog_VD2"
                           << "Edit_VD2";
  QTest::newRow("Button5") << "Button5"
                           << "OpenDialog_ffmpeg"
                           << "Label_ffmpeg";
  QTest::newRow("Button_VDub_Plugin") << "Button_VDub_Plugin"
                                      << "OpenDialog_VDub_Plugin"
                                      << "Label_VDub_Plugin";
}

// A picker shows the first chosen file in its box; a cancelled one changes nothing.
void CommandsTest::pickers() {
  QFETCH(QString, button);
  QFETCH(QString, dialog);
  QFETCH(QString, shownIn);
  WindowFixture f;
  f.start();
  const std::string shown = shownIn.toStdString();
  f.dialogs.answer(std::vector<std::string>{"D:\\t\\first.x", "D:\\t\\second.x"});
  f.click(button);
  QCOMPARE(f.dialogs.openRequests.at(0).name, dialog.toStdString());
  QCOMPARE(text(f, shown.c_str()), std::string("D:\\t\\first.x"));

  f.dialogs.answer(std::nullopt);
  f.click(button);
  QCOMPARE(text(f, shown.c_str()), std::string("D:\\t\\first.x"));
  QVERIFY(f.prompts.messages.isEmpty());

  // The .vcf boxes show a path the run reads from the record, not from the box.
  if (shownIn.startsWith("Edit_vcf")) {
    f.find<QLineEdit>(shownIn)->setText("C:\\typed.vcf");
    const qm::ConversionOptions o = f.window().options();
    QCOMPARE(o.VcfDeintPath + o.VcfSeparatePath + o.VcfLRPath, std::string("D:\\t\\first.x"));
  }
}

// Debian's own ffmpeg picked with "Select ffmpeg.exe": one message naming the file, what it is
// and what to choose instead, and the location stays as it was.
void CommandsTest::pickerRefusesALinuxProgram() {
  WindowFixture f;
  f.drives.put("C:\\usr\\bin\\ffmpeg", std::string("\x7f"
                                                   "ELF\x02\x01\x01",
                                                   7));
  f.drives.put(WindowFixture::kSettings, "[File]\r\nffmpeg location=C:\\ff\\ffmpeg.exe\r\n");
  f.start();
  f.dialogs.answer(std::vector<std::string>{"C:\\usr\\bin\\ffmpeg"});
  f.click("Button5");
  QCOMPARE(text(f, "Label_ffmpeg"), std::string("C:\\ff\\ffmpeg.exe"));
  QCOMPARE(f.prompts.messages.size(), 1);
  const QString message = f.prompts.messages.at(0);
  QVERIFY2(message.startsWith("\"C:\\usr\\bin\\ffmpeg\" (") &&
               message.contains(") is a Linux program (ELF), not a Windows program") &&
               message.endsWith("Choose a Windows ffmpeg.exe built with AviSynth support "
                                "(scripts/get-encoders.sh sets one up under Wine)."),
           qPrintable(message));
}

void CommandsTest::deshakerImport_data() {
  QTest::addColumn<QString>("configLine");
  QTest::addColumn<bool>("imported");
  QTest::addColumn<bool>("reported");
  QTest::newRow("well formed")
      << "VirtualDub.video.filters.instance[0].Config(\"18|2|31|4|1|0|1|0|640|480|0|1|1000|1000|"
         "1000|1000|4|1|0|2|8|30|300|4|C:\\\\log.log|0|7|1\");"
      << true << false;
  QTest::newRow("too few bars") << "VirtualDub.video.filters.instance[0].Config(\"18|2|31\");"
                                << false << true;
}

void CommandsTest::deshakerImport() {
  QFETCH(QString, configLine);
  QFETCH(bool, imported);
  QFETCH(bool, reported);
  WindowFixture f;
  f.drives.put("C:\\vcf\\deshake.vcf",
               qm::test::crlf("VirtualDub.video.filters.Clear();\n"
                              "VirtualDub.video.filters.Add(\"Deshaker v3.0\");\n" +
                              configLine.toStdString() + "\n"));
  f.start();
  const qm::ConversionOptions before = f.window().options();
  f.dialogs.answer(std::vector<std::string>{"C:\\vcf\\deshake.vcf"});
  f.click("Button_Deshaker_Settings");
  const qm::ConversionOptions after = f.window().options();
  QCOMPARE(f.prompts.messages.size(), reported ? 1 : 0);
  if (imported) {
    QCOMPARE(after.DeshakePart1a, std::string("\"18|1|31|4|1|0|1|0|640|480|0|1|1000|1000|1000|"
                                              "1000|4|1|0|2|8|30|300|4|"));
    QCOMPARE(after.DeshakePart1b, std::string("\"18|2|31|4|1|0|1|0|640|480|0|1|1000|1000|1000|"
                                              "1000|4|1|0|2|8|30|300|4|"));
    QCOMPARE(after.DeshakePart2, std::string("|0|7|1\""));
  } else {
    QVERIFY(after == before);
  }
}

// Choosing a preset fills its three boxes; "Save New Preset" and "Delete preset" change the file
// and the list, leaving no preset selected.
void CommandsTest::presetCommands() {
  WindowFixture f;
  f.drives.put(WindowFixture::kPresets,
               qm::test::crlf("[Presets]\na=-c:v a\nb=-c:v b\n[Extensions]\na=.a\nb=.b\n"));
  f.start();
  auto* codec = f.find<QComboBox>("ComboBox_FF_codec");
  auto* parameters = f.find<QLineEdit>("Edit_coding_presets");
  auto* name = f.find<QLineEdit>("Edit_preset_name");
  auto* extension = f.find<QLineEdit>("Edit_Video_Extension");
  f.showPageOf(codec);
  QCOMPARE(itemsOf(codec), (QStringList{"a", "b"}));
  QCOMPARE(codec->currentText(), QString("a"));
  QCOMPARE(parameters->text(), QString("-c:v a"));

  QTest::keyClick(codec, Qt::Key_Down);
  QCOMPARE(codec->currentIndex(), 1);
  QCOMPARE(parameters->text() + name->text() + extension->text(), QString("-c:v bb.b"));

  name->setText("c");
  parameters->setText("-c:v c");
  extension->setText(".c");
  f.click("Button_new_preset");
  QCOMPARE(itemsOf(codec), (QStringList{"a", "b", "c"}));
  QCOMPARE(codec->currentIndex(), -1);
  QCOMPARE(codec->currentText(), QString("b"));
  QCOMPARE(
      f.drives.read(WindowFixture::kPresets),
      qm::test::crlf("[Presets]\na=-c:v a\nb=-c:v b\nc=-c:v c\n[Extensions]\na=.a\nb=.b\nc=.c\n"));

  codec->setCurrentIndex(1);
  f.click("Button_Delete_Preset");
  QCOMPARE(itemsOf(codec), (QStringList{"a", "c"}));
  QCOMPARE(codec->currentIndex(), -1);
  QCOMPARE(codec->currentText(), QString("a"));
  QCOMPARE(parameters->text(), QString("-c:v c"));
  QCOMPARE(f.drives.read(WindowFixture::kPresets),
           qm::test::crlf("[Presets]\na=-c:v a\nc=-c:v c\n[Extensions]\na=.a\nc=.c\n"));
  QVERIFY(f.prompts.messages.isEmpty());

  name->setText("bad=name");
  f.click("Button_new_preset");
  QCOMPARE(f.prompts.messages.size(), 1);
  QCOMPARE(itemsOf(codec), (QStringList{"a", "c"}));
}

// Typed text that names no preset empties the three boxes; typing a preset's name selects it.
void CommandsTest::presetTypedName() {
  WindowFixture f;
  f.drives.put(WindowFixture::kPresets,
               qm::test::crlf("[Presets]\nx264=-c:v libx264\n[Extensions]\nx264=.mp4\n"));
  f.start();
  auto* codec = f.find<QComboBox>("ComboBox_FF_codec");
  auto* parameters = f.find<QLineEdit>("Edit_coding_presets");
  f.showPageOf(codec);
  QCOMPARE(parameters->text(), QString("-c:v libx264"));

  QTest::keyClick(codec->lineEdit(), Qt::Key_Backspace);
  QCOMPARE(codec->currentText(), QString("x26"));
  QCOMPARE(codec->currentIndex(), -1);
  QCOMPARE(parameters->text(), QString());
  QCOMPARE(f.find<QLineEdit>("Edit_preset_name")->text(), QString());

  QTest::keyClick(codec->lineEdit(), Qt::Key_4);
  QCOMPARE(codec->currentIndex(), 0);
  QCOMPARE(parameters->text(), QString("-c:v libx264"));
  QCOMPARE(f.find<QLineEdit>("Edit_Video_Extension")->text(), QString(".mp4"));
}

int runCommandsTest(int argc, char** argv) {
  CommandsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "commands_test.moc"
