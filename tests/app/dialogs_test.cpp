// The Qt file dialogs as the core asks for them, checked without showing them.
#include "app/prompts.h"
#include "app/qtfiledialogs.h"
#include "apptests.h"
#include "platform/error.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

// Qt Test runs these private slots in the order they are declared. openDialog runs once for each
// row of openDialog_data. noticesAreNoErrors is declared here but defined below the moc include.
class DialogsTest : public QObject {
  Q_OBJECT

private slots:
  void openDialog_data();
  void openDialog();
  void saveDialog();
  void chosenFiles();
  void noticesAreNoErrors();
};

// Each row gives the request filters as a flat list of description and pattern, followed by the
// name filters the dialog should end up with. In the third row, "Layouts" does not contain
// "*.lay", so the expected name filter is "Layouts (*.lay)", with the pattern added in brackets.
void DialogsTest::openDialog_data() {
  QTest::addColumn<bool>("multiSelect");
  QTest::addColumn<QStringList>("filters");
  QTest::addColumn<QStringList>("nameFilters");
  QTest::newRow("inputs") << true << QStringList{} << QStringList{"All Files (*)"};
  QTest::newRow("exe") << false
                       << QStringList{"Exe Files (*.exe)", "*.exe", "All files (*.*)", "*.*"}
                       << QStringList{"Exe Files (*.exe)", "All files (*.*)"};
  QTest::newRow("pattern not in description")
      << false << QStringList{"Layouts", "*.lay"} << QStringList{"Layouts (*.lay)"};
}

void DialogsTest::openDialog() {
  QFETCH(bool, multiSelect);
  QFETCH(QStringList, filters);
  QFETCH(QStringList, nameFilters);
  qm::test::TempDrives drives;
  drives.makeFolder("C:\\clips");
  QtFileDialogs dialogs(nullptr, drives.driveMap());
  qm::OpenDialogRequest request{
      "OpenDialog_L", "Select left input video clip(s)/pictures", "C:\\clips\\", {}, multiSelect};
  // Entries are taken two at a time, description then pattern. The "exe" row's four entries become
  // two filters, at i = 0 and i = 2.
  for (qsizetype i = 0; i < filters.size(); i += 2) {
    request.filters.push_back({filters[i].toStdString(), filters[i + 1].toStdString()});
  }
  QFileDialog dialog;
  dialogs.configure(dialog, request);
  QCOMPARE(dialog.objectName(), QString("OpenDialog_L"));
  QCOMPARE(dialog.windowTitle(), QString("Select left input video clip(s)/pictures"));
  // Both sides are reduced to canonical paths. The dialog's folder and the host folder that the
  // drive map gives for "C:\\clips" then compare equal even if they are spelled differently.
  QCOMPARE(QDir(dialog.directory()).canonicalPath(),
           QDir(QString::fromStdString(drives.host("C:\\clips").string())).canonicalPath());
  QCOMPARE(dialog.fileMode(), multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptOpen);
  QCOMPARE(dialog.nameFilters(), nameFilters);
}

void DialogsTest::saveDialog() {
  qm::test::TempDrives drives;
  QtFileDialogs dialogs(nullptr, drives.driveMap());
  // The initial folder is empty. The last field, "lay", is the suffix the dialog is expected to
  // add to a name typed without one.
  const qm::SaveDialogRequest request{"SaveDialog_SaveLayout",
                                      "Select filename for saving the current layout",
                                      "",
                                      {{"Layout files (*.lay)", "*.lay"}},
                                      "lay"};
  QFileDialog dialog;
  dialogs.configure(dialog, request);
  QCOMPARE(dialog.windowTitle(), QString("Select filename for saving the current layout"));
  QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
  QCOMPARE(dialog.defaultSuffix(), QString("lay"));
  // The option must be set, so the dialog itself never asks whether to overwrite an existing file.
  QVERIFY(dialog.testOption(QFileDialog::DontConfirmOverwrite));
  QCOMPARE(dialog.nameFilters(), QStringList{"Layout files (*.lay)"});
}

// Chosen host files come back as Windows paths; a file outside every drive is refused.
void DialogsTest::chosenFiles() {
  qm::test::TempDrives drives;
  QtFileDialogs dialogs(nullptr, drives.driveMap());
  // The host folder behind drive C:, so paths built under it with forward slashes must come back
  // as backslashed C: paths.
  const QString c = QString::fromStdString(drives.host("C:\\").string());
  const auto paths = dialogs.toWindows({c + "/v/a_L.avi", c + "/b_L.avi"});
  QCOMPARE(paths, (std::vector<std::string>{"C:\\v\\a_L.avi", "C:\\b_L.avi"}));
#ifdef _WIN32
  // On Windows every path is its own Windows path: there is no file outside the drives.
  return;
#endif
  // Elsewhere, a host path under no mapped drive must throw UserError with exactly this text.
  // Returning normally reaches QFAIL.
  try {
    dialogs.toWindows({"/nowhere/x.avi"});
    QFAIL("a file outside the drives was taken");
  } catch (const qm::UserError& error) {
    QCOMPARE(std::string(error.what()),
             std::string("The file \"/nowhere/x.avi\" lies on no drive that the Windows tools "
                         "can reach."));
  }
}

// Entry point that the test runner calls for the "dialogs" class.
int runDialogsTest(int argc, char** argv) {
  DialogsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "dialogs_test.moc"

// A message box says what failed with the error icon; a notice (Wine making its prefix) tells
// what comes with the information icon.
void DialogsTest::noticesAreNoErrors() {
  QtPrompts prompts;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString shown;
  // showNotice and showMessage block inside the box's own event loop. answer queues a zero-delay
  // timer beforehand, and that timer fires inside that loop. It records the box's icon and text
  // and accepts it, so the call returns. The timer must be queued anew before each call.
  const auto answer = [&] {
    QTimer::singleShot(0, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        icon = box->icon();
        shown = box->text();
        box->accept();
      }
    });
  };
  answer();
  prompts.showNotice(nullptr, "Wine creates its prefix.");
  QCOMPARE(icon, QMessageBox::Information);
  QCOMPARE(shown, QString("Wine creates its prefix."));
  answer();
  prompts.showMessage(nullptr, "Cannot open file.");
  QCOMPARE(icon, QMessageBox::Critical);
  QCOMPARE(shown, QString("Cannot open file."));
}
