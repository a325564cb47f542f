/*
 * Builds the modal box shown after a run from a RunReport and then extends it as started programs
 * end. show resets every part on each call, so one dialog can serve many runs: headline, written
 * files, started and queued lines, stop reason and warnings. Written files arrive as Windows paths
 * and are turned into host paths through the drive map; each row keeps its host folder for the
 * Open folder button. The button and a row's activation both go through folderToOpen, which falls
 * back to the first row, and pass the folder to Prompts::openFolder.
 */
#include "app/runsummary.h"

#include "app/controls.h"
#include "app/prompts.h"
#include "platform/nativetext.h"
#include "platform/winpath.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Plain text keeps characters such as "<" or "&" in file names literal; selectable text lets the
// user copy paths.
QLabel* wrappedLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// plural(1, "pair", "pairs") gives "1 pair"; 0 and 3 give "0 pairs" and "3 pairs".
QString plural(int count, const char* one, const char* many) {
  return QString("%1 %2").arg(count).arg(QString::fromLatin1(count == 1 ? one : many));
}

// Arguments are joined with single spaces and no quoting, so the line is only for reading.
QString startedLine(const qm::LaunchRequest& request) {
  QString line = toQ(request.file);
  for (const std::string& argument : request.arguments) {
    line += " " + toQ(argument);
  }
  return line;
}

} // namespace

TRunSummary::TRunSummary(Prompts& prompts, qm::DriveMap driveMap, QWidget* parent)
    : QDialog(parent), m_prompts(prompts), m_driveMap(std::move(driveMap)) {
  setObjectName("RunSummary");
  setWindowTitle("Conversion summary");
  setModal(true);

  m_headline = wrappedLabel(this, "Label_Headline");
  QFont bold = m_headline->font();
  bold.setBold(true);
  m_headline->setFont(bold);
  m_writtenCaption = wrappedLabel(this, "Label_Written");
  m_written = new QTreeWidget(this);
  m_written->setObjectName("List_Written");
  m_written->setColumnCount(2);
  m_written->setHeaderLabels({"File", "Folder"});
  m_written->setRootIsDecorated(false);
  m_written->setSelectionMode(QAbstractItemView::SingleSelection);
  m_written->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  m_written->setMinimumSize(520, 160);
  m_openFolder = new QPushButton("&Open folder", this);
  m_openFolder->setObjectName("Button_OpenFolder");
  m_openFolder->setToolTip("Shows the folder of the chosen file in the file manager");
  m_started = wrappedLabel(this, "Label_Started");
  m_ended = wrappedLabel(this, "Label_Ended");
  // The ended lines stay hidden until addEnded first adds one.
  m_ended->hide();
  m_stop = wrappedLabel(this, "Label_Stop");
  m_warnings = wrappedLabel(this, "Label_Warnings");

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("OKButton");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(m_openFolder, &QPushButton::clicked, this, &TRunSummary::Button_OpenFolderClick);
  // Activating a row (double-click or Enter) opens the same folder the button would.
  connect(m_written, &QTreeWidget::itemActivated, this, &TRunSummary::Button_OpenFolderClick);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_headline);
  layout->addWidget(m_writtenCaption);
  layout->addWidget(m_written, 1);
  layout->addWidget(m_openFolder, 0, Qt::AlignLeft);
  layout->addWidget(m_started);
  layout->addWidget(m_ended);
  layout->addWidget(m_stop);
  layout->addWidget(m_warnings);
  layout->addWidget(buttons);
}

// When no drive maps the path, the Windows text itself is used, so the row still names the file.
QString TRunSummary::hostPath(const std::string& windowsPath) const {
  if (const auto host = m_driveMap.toHost(windowsPath)) {
    return QString::fromStdString(qm::utf8Of(*host));
  }
  return toQ(windowsPath);
}

void TRunSummary::show(const RunReport& report) {
  const QString pairs = plural(report.pairCount, "pair", "pairs");
  // An empty stop message means success; a stop with pairCount 0 came before the count was known;
  // otherwise e.g. 2 of 5 reads "The run stopped after 2 of 5 pairs."
  if (report.stop.empty()) {
    m_headline->setText(
        QString("Converted %1: %2 written.")
            .arg(pairs, plural(static_cast<int>(report.written.size()), "file", "files")));
  } else if (report.pairCount == 0) {
    m_headline->setText("The run stopped in its first pair.");
  } else {
    m_headline->setText(
        QString("The run stopped after %1 of %2.").arg(report.pairsDone).arg(pairs));
  }

  m_written->clear();
  for (const std::string& file : report.written) {
    const QFileInfo info(hostPath(file));
    // The folder as the system writes it (backslashes on Windows).
    const QString folder = QDir::toNativeSeparators(info.path());
    auto* item = new QTreeWidgetItem(m_written, {info.fileName(), folder});
    // The folder is stored on the row so folderToOpen needs no second drive-map lookup.
    item->setData(0, Qt::UserRole, folder);
    item->setToolTip(0, toQ(file));
  }
  m_writtenCaption->setText(
      report.written.empty()
          ? QString("No file was written.")
          : QString("Files written (any earlier file of the same name was replaced):"));
  // With nothing written, only the caption says so; the empty list and its button are hidden.
  m_written->setVisible(!report.written.empty());
  m_openFolder->setVisible(!report.written.empty());

  QStringList started;
  for (const auto& request : report.started) {
    started << "Started: " + startedLine(request);
  }
  for (const auto& [script, encoder] : report.queued) {
    started << "Queued: " + toQ(script) + " (" + toQ(encoder) + ")";
  }
  for (const std::string& failure : report.startFailures) {
    started << "Not started: " + toQ(failure);
  }
  m_started->setText(started.isEmpty() ? QString("Nothing was started.") : started.join("\n"));
  // Ended lines from an earlier run would otherwise stay under this one.
  m_ended->clear();
  m_ended->hide();
  m_stop->setText(report.stop.empty() ? QString("The run ended after its last pair.")
                                      : "What stopped the run: " + toQ(report.stop));
  QStringList warnings;
  for (const std::string& warning : report.warnings) {
    warnings << "Warning: " + toQ(warning);
  }
  m_warnings->setText(warnings.join("\n"));
  m_warnings->setVisible(!warnings.isEmpty());
  // No row is current, so the button opens the first file's folder until the user picks one.
  m_written->setCurrentItem(nullptr);
  adjustSize();
}

void TRunSummary::addEnded(const qm::ProgramEnd& end) {
  QString line;
  // The cases are tested in order: a program that never started, exit status 0, a failure message,
  // and otherwise the bare status, e.g. status 3 gives "Failed: \"x.exe\" ended with exit status
  // 3."
  if (!end.started) {
    line = "Not started: " + toQ(end.failure);
  } else if (end.status == 0) {
    line = "Ended: " + toQ(end.file);
  } else if (!end.failure.empty()) {
    line = "Failed: " + toQ(end.failure);
  } else {
    line = QString("Failed: \"%1\" ended with exit status %2.").arg(toQ(end.file)).arg(end.status);
  }
  // Each ended program adds one line below the earlier ones.
  m_ended->setText(m_ended->text().isEmpty() ? line : m_ended->text() + "\n" + line);
  m_ended->show();
  adjustSize();
}

QString TRunSummary::folderToOpen() const {
  const QTreeWidgetItem* item = m_written->currentItem();
  if (item == nullptr && m_written->topLevelItemCount() > 0) {
    item = m_written->topLevelItem(0);
  }
  // An empty list yields an empty folder, which Button_OpenFolderClick ignores.
  return item == nullptr ? QString() : item->data(0, Qt::UserRole).toString();
}

void TRunSummary::Button_OpenFolderClick() {
  const QString folder = folderToOpen();
  if (!folder.isEmpty()) {
    m_prompts.openFolder(this, folder);
  }
}
