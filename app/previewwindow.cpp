#include "app/previewwindow.h"

#include "platform/error.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSlider>
#include <QVBoxLayout>

namespace {

constexpr int kSliderSteps = 1000;
// Each view is read at most this large: enough to judge the pair, quick to decode.
constexpr int kViewWidth = 480;
constexpr int kViewHeight = 270;

} // namespace

TPreviewWindow::TPreviewWindow(QWidget* parent) : QDialog(parent) {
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
  m_slider->setRange(0, kSliderSteps);
  // A frame is decoded per position: only where the slider is let go.
  m_slider->setTracking(false);
  m_position = new QLabel(this);
  m_position->setObjectName("Label_Preview_Position");
  controls->addWidget(m_view);
  controls->addWidget(m_slider, 1);
  controls->addWidget(m_position);

  auto* limits = new QLabel(QString::fromUtf8(qm::analysis::previewLimits()), this);
  limits->setObjectName("Label_Preview_Limits");
  limits->setWordWrap(true);

  layout->addWidget(m_picture, 1);
  layout->addLayout(controls);
  layout->addWidget(limits);

  connect(m_slider, &QSlider::valueChanged, this, &TPreviewWindow::refresh);
  connect(m_view, &QComboBox::currentIndexChanged, this, &TPreviewWindow::refresh);
}

void TPreviewWindow::showPair(const qm::ConversionOptions& options,
                              const qm::analysis::PreviewPair& pair, int offsetFrames) {
  m_options = options;
  m_pair = pair;
  m_offset = offsetFrames;
  m_duration = 0;
  const QSignalBlocker block(m_slider);
  m_slider->setValue(0);
  refresh();
  adjustSize();
}

void TPreviewWindow::refresh() {
  const double seconds = m_duration * m_slider->value() / kSliderSteps;
  try {
    const qm::analysis::PreviewViews views = qm::analysis::readPreviewViews(
        m_options, m_pair, seconds, m_offset, kViewWidth, kViewHeight);
    m_duration = views.duration;
    const auto view = static_cast<qm::analysis::PreviewView>(m_view->currentIndex());
    const qm::analysis::Picture picture = qm::analysis::composePreview(m_options, views, view);
    m_frame = QImage(picture.rgb.data(), picture.width, picture.height, picture.width * 3,
                     QImage::Format_RGB888)
                  .copy();
    m_picture->setPixmap(QPixmap::fromImage(m_frame));
    m_position->setText(QString("%1 s of %2 s, offset %3")
                            .arg(seconds, 0, 'f', 1)
                            .arg(m_duration, 0, 'f', 1)
                            .arg(m_offset));
  } catch (const std::exception& error) {
    m_frame = QImage();
    m_picture->setPixmap({});
    m_picture->setText(QString::fromUtf8(error.what()));
  }
}
