/*
 * Shows an EncodeQueue as a window of rows and drives it from the user-interface thread. start
 * builds the queue and one row per job, then a 200 ms timer calls tick, which advances the queue
 * by one step and repaints every row through refresh. Rows match jobs by index, so row i,
 * jobs()[i] and status()[i] must describe the same job; rows are only created in start. The
 * buttons act on the current row and then call tick, and a selection change calls refresh, so the
 * buttons and message follow the chosen row. Once step reports no more work the timer stops, but
 * the queue stays for viewing until the next start.
 */
#include "app/queuepanel.h"

#include "app/controls.h"
#include "platform/nativetext.h"

#include <algorithm>

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

// The Qt::Window flag makes the panel a window of its own even when it has a parent; `toHost` is
// kept for openChosenLog.
TEncodeQueuePanel::TEncodeQueuePanel(
    std::function<std::optional<std::filesystem::path>(const std::string&)> toHost, QWidget* parent)
    : QWidget(parent, Qt::Window), m_toHost(std::move(toHost)) {
  setObjectName("EncodeQueuePanel");
  setWindowTitle("Encode queue");
  auto* layout = new QVBoxLayout(this);
  // Column 1 holds the state text, column 2 a progress bar as a cell widget, and column 3 the time
  // left; refresh reaches them by these numbers.
  m_table = new QTableWidget(0, 4, this);
  m_table->setObjectName("QueueTable");
  m_table->setHorizontalHeaderLabels({"Script", "State", "Progress", "Time left"});
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_table->setSelectionMode(QAbstractItemView::SingleSelection);
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  m_overall = new QProgressBar(this);
  m_overall->setObjectName("QueueOverall");
  // Bars run from 0 to 1000 so a fraction maps to tenths of a percent: 0.4375 becomes 437, shown
  // as 43%.
  m_overall->setRange(0, 1000);
  m_overall->setFormat("%p% of the queue");
  m_message = new QLabel(this);
  m_message->setObjectName("QueueMessage");
  m_message->setWordWrap(true);
  m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_cancel = new QPushButton("Cancel job", this);
  m_cancel->setObjectName("Button_Cancel_Job");
  m_cancelAll = new QPushButton("Cancel all", this);
  m_cancelAll->setObjectName("Button_Cancel_All");
  m_openLog = new QPushButton("Open log", this);
  m_openLog->setObjectName("Button_Open_Log");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_cancel);
  buttons->addWidget(m_cancelAll);
  buttons->addWidget(m_openLog);
  buttons->addStretch();
  layout->addWidget(m_table);
  layout->addWidget(m_overall);
  layout->addWidget(m_message);
  layout->addLayout(buttons);
  resize(760, 360);

  m_timer = new QTimer(this);
  // The queue only advances when tick runs, so this interval sets how often jobs are started and
  // polled.
  m_timer->setInterval(200);
  connect(m_timer, &QTimer::timeout, this, &TEncodeQueuePanel::tick);
  connect(m_cancel, &QPushButton::clicked, this, &TEncodeQueuePanel::cancelChosen);
  connect(m_cancelAll, &QPushButton::clicked, this, &TEncodeQueuePanel::cancelAll);
  connect(m_openLog, &QPushButton::clicked, this, &TEncodeQueuePanel::openChosenLog);
  connect(m_table, &QTableWidget::itemSelectionChanged, this, &TEncodeQueuePanel::refresh);
}

TEncodeQueuePanel::~TEncodeQueuePanel() = default;

void TEncodeQueuePanel::keyPressEvent(QKeyEvent* event) {
  // Escape closes the window as it closes a dialog; the queue goes on.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Assigning m_queue destroys any earlier queue, and setRowCount with setItem replaces its rows.
void TEncodeQueuePanel::start(std::vector<qm::EncodeJob> jobs, std::shared_ptr<qm::FileLocks> locks,
                              qm::JobStarter& starter, int atOnce) {
  m_queue = std::make_unique<qm::EncodeQueue>(std::move(jobs), starter, atOnce, std::move(locks));
  m_active = true;
  m_table->setRowCount(static_cast<int>(m_queue->jobs().size()));
  for (int row = 0; row < m_table->rowCount(); ++row) {
    const qm::EncodeJob& job = m_queue->jobs()[static_cast<std::size_t>(row)];
    auto* script = new QTableWidgetItem(toQ(job.script + qm::encoderMark(job)));
    script->setToolTip(toQ(job.request.logFile));
    m_table->setItem(row, 0, script);
    m_table->setItem(row, 1, new QTableWidgetItem);
    // The bar has no parent here; setCellWidget hands it to the table.
    auto* bar = new QProgressBar;
    bar->setRange(0, 1000);
    m_table->setCellWidget(row, 2, bar);
    m_table->setItem(row, 3, new QTableWidgetItem);
  }
  // The first step and row texts come at once instead of 200 ms later.
  tick();
  m_timer->start();
}

bool TEncodeQueuePanel::hasQueue() const {
  return m_queue != nullptr;
}

bool TEncodeQueuePanel::running() const {
  return m_active;
}

void TEncodeQueuePanel::tick() {
  if (m_queue && m_active) {
    // step returns false when no job waits or runs; m_active then stays false, and tick never
    // steps this queue again.
    m_active = m_queue->step();
    if (!m_active) {
      m_timer->stop();
    }
  }
  refresh();
}

void TEncodeQueuePanel::refresh() {
  // Before the first start the table has no rows, so only the buttons need setting.
  if (!m_queue) {
    m_cancel->setEnabled(false);
    m_cancelAll->setEnabled(false);
    m_openLog->setEnabled(false);
    return;
  }
  for (int row = 0; row < m_table->rowCount(); ++row) {
    const qm::JobStatus& status = m_queue->status()[static_cast<std::size_t>(row)];
    m_table->item(row, 1)->setText(qm::stateName(status.state));
    auto* bar = static_cast<QProgressBar*>(m_table->cellWidget(row, 2));
    const auto fraction = status.progress.fraction();
    // A finished job shows a full bar whatever fraction its progress last gave.
    if (status.state == qm::JobState::Done) {
      bar->setRange(0, 1000);
      bar->setValue(1000);
    } else if (status.state == qm::JobState::Running && !fraction) {
      bar->setRange(0, 0); // busy, amount unknown (VirtualDub, or ffmpeg before its duration)
    } else {
      bar->setRange(0, 1000);
      // Other states show the last known fraction, or 0 when none is known.
      bar->setValue(static_cast<int>(fraction.value_or(0.0) * 1000));
    }
    QString left;
    if (status.state == qm::JobState::Running) {
      // The time left appears only when secondsLeft can estimate one; otherwise the cell is blank.
      if (const auto seconds = status.progress.secondsLeft(status.elapsedSeconds)) {
        left = toQ(qm::clockText(*seconds));
      }
    } else if (status.state == qm::JobState::Done) {
      left = toQ(qm::clockText(status.elapsedSeconds)); // the time it took
    }
    m_table->item(row, 3)->setText(left);
    m_table->item(row, 1)->setToolTip(toQ(status.message));
  }
  // The overall fraction is scaled like the rows: 0.25 gives 250, shown as "25%: " followed by the
  // counts text.
  m_overall->setValue(static_cast<int>(m_queue->overall() * 1000));
  m_overall->setFormat(toQ("%p%: " + m_queue->counts()));
  const int chosen = m_table->currentRow();
  // currentRow is -1 when no row is current.
  const bool valid = chosen >= 0 && chosen < m_table->rowCount();
  const qm::JobStatus* status =
      valid ? &m_queue->status()[static_cast<std::size_t>(chosen)] : nullptr;
  m_cancel->setEnabled(status != nullptr && (status->state == qm::JobState::Waiting ||
                                             status->state == qm::JobState::Running));
  m_cancelAll->setEnabled(m_active);
  m_openLog->setEnabled(valid);
  // With no row chosen, the first failure says why.
  std::size_t shown = static_cast<std::size_t>(chosen);
  if (status == nullptr) {
    const auto& all = m_queue->status();
    const auto failed = std::find_if(all.begin(), all.end(), [](const qm::JobStatus& s) {
      return s.state == qm::JobState::Failed;
    });
    if (failed != all.end()) {
      status = &*failed;
      shown = static_cast<std::size_t>(failed - all.begin());
    }
  }
  // Nothing is shown when the job's message is empty, even for a chosen row.
  m_message->setText(status != nullptr && !status->message.empty()
                         ? toQ("\"" + m_queue->jobs()[shown].script + "\" " +
                               qm::stateName(status->state) + ": " + status->message)
                         : QString());
}

// tick after cancelling lets the queue take the change in one step and repaints the rows at once.
void TEncodeQueuePanel::cancelChosen() {
  const int chosen = m_table->currentRow();
  if (m_queue && chosen >= 0) {
    m_queue->cancel(static_cast<std::size_t>(chosen));
  }
  tick();
}

// The step inside tick may find nothing left and stop the timer.
void TEncodeQueuePanel::cancelAll() {
  if (m_queue) {
    m_queue->cancelAll();
  }
  tick();
}

void TEncodeQueuePanel::openChosenLog() {
  const int chosen = m_table->currentRow();
  if (!m_queue || chosen < 0) {
    return;
  }
  // When no host path exists for the log's Windows path, nothing opens.
  const auto host = m_toHost(m_queue->jobs()[static_cast<std::size_t>(chosen)].request.logFile);
  if (host) {
    // The host path as UTF-8, which QString reads: on Windows string() gives the ANSI code page.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(qm::utf8Of(*host))));
  }
}
