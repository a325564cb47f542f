/*
 * Checks what a first-time user sees in the main window. Each slot builds its own WindowFixture
 * and may place files or settings text on its drives before start(). It then finds widgets by
 * object name, clicks them and compares their text, enabled state or size. Slots share no state.
 * The last slot checks the window's controls against the option table, the same table that
 * supplies the stored keys and item lists.
 */
#include "apptests.h"
#include "windowfixture.h"

#include "app/radiogroup.h"
#include "settings/optiontable.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

// What a newcomer meets in the window: the line that says what the next Convert writes, the
// tools it hands the files to, controls that would have no effect greyed out, and labels that
// stay readable however small the window is made.
class FirstUseTest : public QObject {
  Q_OBJECT

private slots:
  void nextConvertLineFollowsTheOptions();
  void toolsLineNamesTheChosenTools();
  void controlsWithoutEffectAreDisabled();
  void minimumSizeKeepsEveryCaptionWhole();
  void everyStoredKeyHasItsControl();
};

// With default options the line describes separate scripts. Output format item 1 switches it to
// side-by-side. The ffmpeg make box adds the batch file, and the execute box changes "nothing
// started" to "ffmpeg started".
void FirstUseTest::nextConvertLineFollowsTheOptions() {
  WindowFixture f;
  f.start();
  auto* line = f.find<QLabel>("Label_NextConvert");
  QCOMPARE(line->text(), QString("Next Convert: Each pair -> separate scripts (name_L.avs, "
                                 "name_R.avs); no batch file; nothing started"));
  f.clickItem("RadioGroup_Output_Format", 1);
  f.click("CheckBox_ffmpeg_make");
  QCOMPARE(line->text(), QString("Next Convert: Each pair -> side-by-side scripts (name_LR.avs); "
                                 "batch file; nothing started"));
  f.click("CheckBox_Execute_ffmpeg");
  QCOMPARE(line->text(), QString("Next Convert: Each pair -> side-by-side scripts (name_LR.avs); "
                                 "batch file; ffmpeg started"));
  QVERIFY(line->isVisible());
}

void FirstUseTest::toolsLineNamesTheChosenTools() {
  WindowFixture f;
  // Only deint.vcf is put on the drive, so neither ffmpeg.exe nor VirtualDub.exe exists. The line
  // marks both as missing. The settings text uses CRLF line ends.
  f.drives.put("C:\\vd\\deint.vcf");
  f.drives.put(WindowFixture::kSettings,
               "[File]\r\nffmpeg location=C:\\ff\\ffmpeg.exe\r\nVCF deint=C:\\vd\\deint.vcf\r\n");
  f.start();
  auto* tools = f.find<QLabel>("Label_Tools");
  QCOMPARE(tools->text(), QString::fromUtf8("ffmpeg: C:\\ff\\ffmpeg.exe \u26A0 (missing)   "
                                            "VirtualDub: C:\\vd\\VirtualDub.exe \u26A0 (missing)"));
  QVERIFY(tools->isVisible());
}

void FirstUseTest::controlsWithoutEffectAreDisabled() {
  WindowFixture f;
  f.start();
  auto* execute = f.find<QCheckBox>("CheckBox_Execute_ffmpeg");
  auto* executeVd = f.find<QCheckBox>("CheckBox_Execute_VD");
  f.click("CheckBox_ffmpeg_make");
  f.click("CheckBox_VD_MakeJobs");
  QVERIFY(execute->isEnabled());
  QVERIFY(executeVd->isEnabled());
  // Checking the encode queue disables both execute boxes. Clicking it again re-enables them,
  // which is shown here for the ffmpeg box.
  f.click("CheckBox_Encode_Queue");
  QVERIFY(!execute->isEnabled());
  QVERIFY(!executeVd->isEnabled());
  f.click("CheckBox_Encode_Queue");
  QVERIFY(execute->isEnabled());

  auto* alike = f.find<QCheckBox>("CheckBox_Deshake_Alike");
  QVERIFY(alike->isEnabled());
  // The deshake-alike box is enabled only while output format item 0 is chosen. Item 1 greys it
  // out.
  f.clickItem("RadioGroup_Output_Format", 1);
  QVERIFY(!alike->isEnabled());
  f.clickItem("RadioGroup_Output_Format", 0);
  QVERIFY(alike->isEnabled());
}

void FirstUseTest::minimumSizeKeepsEveryCaptionWhole() {
  WindowFixture f;
  f.start();
  // Asking for 1 x 1 must leave the window at no less than its minimum width. The short wait lets
  // the layout settle before sizes are read.
  f.window().resize(1, 1);
  QTest::qWait(20);
  QVERIFY(f.window().width() >= f.window().minimumWidth());
  auto* pages = f.find<QTabWidget>("PageControl1");
  // Each tab is made current in turn, so only its widgets count as visible in the scan below.
  for (int page = 0; page < pages->count(); ++page) {
    pages->setCurrentIndex(page);
    QTest::qWait(10);
    const auto captions = f.window().findChildren<QWidget*>();
    for (QWidget* w : captions) {
      if (!w->isVisible()) {
        continue;
      }
      auto* label = qobject_cast<QLabel*>(w);
      auto* button = qobject_cast<QAbstractButton*>(w);
      // Only labels and buttons are checked. Word-wrapped labels are skipped because wrapping lets
      // them be narrower than their hint, and empty labels are skipped because they show nothing.
      if ((label == nullptr || label->wordWrap() || label->text().isEmpty()) && button == nullptr) {
        continue;
      }
      const QString text = label != nullptr ? label->text() : button->text();
      // A caption is whole when the widget is at least as wide as its size hint. The failure
      // message names the text, the page and both widths.
      QVERIFY2(w->width() >= w->sizeHint().width(),
               qPrintable(QString("%1 on page %2 is %3 wide, needs %4")
                              .arg(text)
                              .arg(pages->tabText(page))
                              .arg(w->width())
                              .arg(w->sizeHint().width())));
    }
  }
}

// The option table names the control each stored key is applied to, and the window builds its
// radio groups and lists from the same table.
void FirstUseTest::everyStoredKeyHasItsControl() {
  WindowFixture f;
  f.start();
  for (const qm::OptionRow& option : qm::optionTable()) {
    // Only keys that are stored and have a control must match a widget.
    if (!qm::isStored(option) || !option.hasControl) {
      continue;
    }
    const QString name = QString::fromUtf8(option.name);
    QWidget* widget = f.window().findChild<QWidget*>(name);
    QVERIFY2(widget != nullptr, qPrintable(name));
    QStringList shown;
    // Radio groups give their button texts, and combo boxes other than ComboBox_FF_codec give
    // their items. Any other widget gives an empty list, so such an option must list no items.
    if (auto* group = qobject_cast<RadioGroup*>(widget)) {
      for (QRadioButton* item : group->findChildren<QRadioButton*>()) {
        shown << item->text();
      }
    } else if (auto* list = qobject_cast<QComboBox*>(widget);
               list != nullptr && name != "ComboBox_FF_codec") {
      for (int i = 0; i < list->count(); ++i) {
        shown << list->itemText(i);
      }
    }
    QStringList stored;
    for (const char* item : option.items) {
      stored << QString::fromUtf8(item);
    }
    // The comparison is ordered, so the window must show the items in the table's order.
    QCOMPARE(shown, stored);
  }
}

// Entry point that the test runner calls for the "firstuse" class.
int runFirstUseTest(int argc, char** argv) {
  FirstUseTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "firstuse_test.moc"
