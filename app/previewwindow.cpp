#include "app/previewwindow.h"

#include "platform/error.h"

#include <QComboBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSlider>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

namespace {

// Each view is read at most this large: enough to judge the pair, quick to decode.
constexpr int kViewWidth = 480;
constexpr int kViewHeight = 270;

qm::analysis::PreviewViews readViews(const PreviewRequest& r) {
  return qm::analysis::readPreviewViews(r.options, r.pair, r.outputFrame, r.offsetFrames,
                                        r.maxWidth, r.maxHeight);
}

QString secondsText(double seconds) {
  return QString::number(seconds, 'f', 1);
}

} // namespace

TPreviewWindow::TPreviewWindow(QWidget* parent)
    : QDialog(parent), m_reads(new QFutureWatcher<PreviewRead>(this)), m_reader(readViews) {
  setObjectName("PreviewWindow");
  setWindowTitle("Preview");
  auto* layout = new QVBoxLayout(this);
  m_picture = new QLabel(this);
  m_picture->setObjectName("Image_Preview");
  m_picture->setAlignment(Qt::AlignCenter);
  m_picture->setMinimumSize(kViewWidth, kViewHeight);

  auto* controls = new QHBoxLayout;
  m_view = new QComboBox(this);
  m_view->setObjectName("ComboBox_Preview_View");
  m_view->addItems({"Output", "Red-cyan anaglyph", "Left minus right"});
  m_view->setToolTip("Output: the frame as the output lays it out. The anaglyph and the "
                     "difference show a wrong offset, swapped views or a vertical misalignment "
                     "at a glance.");
  m_slider = new QSlider(Qt::Horizontal, this);
  m_slider->setObjectName("Slider_Preview");
  // Over the output's frames, once the first of them tells how many there are.
  m_slider->setRange(0, 0);
  // A frame is decoded per position: only where the slider is let go.
  m_slider->setTracking(false);
  m_position = new QLabel(this);
  m_position->setObjectName("Label_Preview_Position");
  m_position->setToolTip("Frames count from 0, as the scripts' Trim lines count them. The offset "
                         "cuts its frames from the start of the right clip (positive) or of the "
                         "left one (negative), so the output's first frame pairs these two.");
  controls->addWidget(m_view);
  controls->addWidget(m_slider, 1);
  controls->addWidget(m_position);

  auto* limits = new QLabel(QString::fromUtf8(qm::analysis::previewLimits()), this);
  limits->setObjectName("Label_Preview_Limits");
  limits->setWordWrap(true);

  layout->addWidget(m_picture, 1);
  layout->addLayout(controls);
  layout->addWidget(limits);

  connect(m_slider, &QSlider::valueChanged, this, &TPreviewWindow::askFrame);
  connect(m_view, &QComboBox::currentIndexChanged, this, &TPreviewWindow::compose);
  connect(m_reads, &QFutureWatcher<PreviewRead>::finished, this, &TPreviewWindow::takeRead);
}

TPreviewWindow::~TPreviewWindow() {
  // The watcher goes with the window without waiting; what is read then is dropped.
  m_reads->disconnect(this);
}

void TPreviewWindow::setReader(PreviewReader reader) {
  m_reader = std::move(reader);
}

bool TPreviewWindow::reading() const {
  return m_waiting;
}

void TPreviewWindow::showPair(const qm::ConversionOptions& options,
                              const qm::analysis::PreviewPair& pair, int offsetFrames) {
  m_options = options;
  m_pair = pair;
  m_offset = offsetFrames;
  m_newPair = true;
  const QSignalBlocker block(m_slider);
  m_slider->setRange(0, 0);
  m_slider->setValue(0);
  askFrame();
}

void TPreviewWindow::askFrame() {
  PreviewRequest request{m_options, m_pair, m_slider->value(), m_offset, kViewWidth, kViewHeight};
  m_position->setText(QString("Reading frame %1 of the output...").arg(request.outputFrame));
  m_asked = std::move(request);
  m_waiting = true;
  if (!m_reads->isRunning()) {
    readNext();
  }
}

void TPreviewWindow::readNext() {
  if (!m_asked) {
    return;
  }
  // The read gets copies of all it needs: it may outlive the window.
  m_reads->setFuture(QtConcurrent::run([reader = m_reader, request = std::move(*m_asked)] {
    PreviewRead read{request, std::nullopt, {}};
    try {
      read.views = reader(request);
    } catch (const std::exception& error) {
      read.error = error.what();
    }
    return read;
  }));
  m_asked.reset();
}

void TPreviewWindow::takeRead() {
  if (m_asked) {
    // The slider moved on while this frame was read: read where it is now.
    readNext();
    return;
  }
  PreviewRead read = m_reads->result();
  m_waiting = false;
  m_shown = read.request;
  m_views = std::move(read.views);
  if (m_views) {
    const QSignalBlocker block(m_slider);
    m_slider->setRange(0, static_cast<int>(std::min<long long>(m_views->outputFrames - 1,
                                                               std::numeric_limits<int>::max())));
    m_slider->setValue(static_cast<int>(m_views->outputFrame));
    compose();
  } else {
    m_frame = QImage();
    m_picture->setPixmap({});
    m_picture->setText(QString::fromUtf8(read.error));
    m_position->clear();
  }
  if (m_newPair) {
    // Fitted to the pair's first frame only: the window keeps its size while the slider moves.
    m_newPair = false;
    adjustSize();
  }
  emit frameShown();
}

void TPreviewWindow::compose() {
  if (!m_views) {
    return;
  }
  const auto view = static_cast<qm::analysis::PreviewView>(m_view->currentIndex());
  const qm::analysis::Picture picture =
      qm::analysis::composePreview(m_shown.options, *m_views, view);
  m_frame = QImage(picture.rgb.data(), picture.width, picture.height, picture.width * 3,
                   QImage::Format_RGB888)
                .copy();
  m_picture->setPixmap(QPixmap::fromImage(m_frame));
  const double rate = m_views->frameRate;
  const auto seconds = [rate](long long frame) {
    return secondsText(rate > 0 ? static_cast<double>(frame) / rate : 0);
  };
  m_position->setText(QString("Output frame %1 of %2 (%3 s of %4 s): left frame %5, right frame "
                              "%6, offset %7")
                          .arg(m_views->outputFrame)
                          .arg(m_views->outputFrames)
                          .arg(seconds(m_views->outputFrame), seconds(m_views->outputFrames))
                          .arg(m_views->frames.left)
                          .arg(m_views->frames.right)
                          .arg(m_shown.offsetFrames));
}
