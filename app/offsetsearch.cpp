#include "app/offsetsearch.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

OffsetSearcher clipOffsetSearcher() {
  return [](const qm::analysis::MediaSource& left, const qm::analysis::MediaSource& right,
            const qm::analysis::OffsetSearch& search) {
    return qm::analysis::findOffset(left, right, search);
  };
}

std::optional<qm::analysis::OffsetFinding>
searchWithProgress(QWidget* parent, const OffsetSearcher& searcher,
                   const qm::analysis::MediaSource& left, const qm::analysis::MediaSource& right) {
  constexpr int kSteps = 1000;
  QProgressDialog dialog(QString("Finding the offset of \"%1\" and \"%2\"...")
                             .arg(QFileInfo(QString::fromStdString(left.path)).fileName(),
                                  QFileInfo(QString::fromStdString(right.path)).fileName()),
                         "Cancel", 0, kSteps, parent);
  dialog.setObjectName("OffsetProgress");
  dialog.setWindowTitle("Offset");
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  dialog.setMinimumDuration(0);

  std::atomic<int> done = 0;
  std::atomic<bool> cancelled = false;
  std::optional<qm::analysis::OffsetFinding> finding;
  std::exception_ptr failure;
  QEventLoop loop;
  QObject::connect(&dialog, &QProgressDialog::canceled, &dialog,
                   [&cancelled] { cancelled = true; });
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
    if (dialog.wasCanceled()) {
      cancelled = true;
    }
    dialog.setValue(done.load());
  });
  tick.start(50);

  std::thread worker([&] {
    try {
      qm::analysis::OffsetSearch search;
      search.progress = [&](double part) {
        done = static_cast<int>(part * kSteps);
        return !cancelled.load();
      };
      finding = searcher(left, right, search);
    } catch (const qm::analysis::AnalysisCancelled&) {
      finding.reset();
    } catch (...) {
      failure = std::current_exception();
    }
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  tick.stop();
  // Closing the dialog reports a cancel of its own: the user's was the one before.
  const bool userCancelled = cancelled.load();
  dialog.disconnect();
  dialog.close();
  if (failure) {
    std::rethrow_exception(failure);
  }
  if (userCancelled) {
    return std::nullopt;
  }
  return finding;
}
