#pragma once

#include "handoff/encodequeue.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;

// The encode queue's window: a row per job with its script, its state and a progress bar, the
// queue's overall bar, and buttons to cancel the chosen job or all and to open the chosen job's
// log. It drives the core's EncodeQueue from a timer on the user-interface thread.
class TEncodeQueuePanel : public QWidget {
  Q_OBJECT

public:
  // `toHost` turns a log file's Windows path into the host path the desktop opens.
  TEncodeQueuePanel(std::function<std::optional<std::filesystem::path>(const std::string&)> toHost,
                    QWidget* parent = nullptr);
  ~TEncodeQueuePanel() override;

  // Runs `jobs`, at most `atOnce` at once, through `starter` (which outlives the queue), holding
  // `locks` while the queue runs.
  void start(std::vector<qm::EncodeJob> jobs, std::shared_ptr<qm::FileLocks> locks,
             qm::JobStarter& starter, int atOnce);
  // True while a job waits or runs.
  bool running() const;
  // Whether a queue was started in it (it stays, ended, until the next one starts).
  bool hasQueue() const;
  void cancelAll();
  const qm::EncodeQueue* queue() const { return m_queue.get(); }
  // One step of the queue and a refresh of the rows (what the timer does).
  void tick();

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void refresh();
  void cancelChosen();
  void openChosenLog();

  std::function<std::optional<std::filesystem::path>(const std::string&)> m_toHost;
  std::unique_ptr<qm::EncodeQueue> m_queue;
  bool m_active = false;
  QTableWidget* m_table = nullptr;
  QProgressBar* m_overall = nullptr;
  QLabel* m_message = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_cancelAll = nullptr;
  QPushButton* m_openLog = nullptr;
  QTimer* m_timer = nullptr;
};
