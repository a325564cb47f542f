#pragma once

#include "analysis/preview.h"
#include "model/conversionoptions.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QSlider;

// "Preview": one frame of a pair as the output will look, with a slider over the left clip
// and the check views (red-cyan anaglyph, left minus right). It says what it does not show.
class TPreviewWindow : public QDialog {
  Q_OBJECT

public:
  explicit TPreviewWindow(QWidget* parent = nullptr);

  // Shows `pair` (host paths) as `options` would output it, the right clip shifted by
  // `offsetFrames`, from its first frame.
  void showPair(const qm::ConversionOptions& options, const qm::analysis::PreviewPair& pair,
                int offsetFrames);

  // The frame shown now (empty when reading failed; the reason is then in the picture's place).
  const QImage& frame() const { return m_frame; }

private:
  void refresh();

  QLabel* m_picture = nullptr;
  QLabel* m_position = nullptr;
  QSlider* m_slider = nullptr;
  QComboBox* m_view = nullptr;
  qm::ConversionOptions m_options;
  qm::analysis::PreviewPair m_pair;
  int m_offset = 0;
  double m_duration = 0;
  QImage m_frame;
};
