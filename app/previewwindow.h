#pragma once

#include "analysis/preview.h"
#include "model/conversionoptions.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QSlider;
template <typename T> class QFutureWatcher;

// One frame of a pair to read: frame `outputFrame` of the output of the pair as `options` would
// make it, the clips shifted by `offsetFrames`.
struct PreviewRequest {
  qm::ConversionOptions options;
  qm::analysis::PreviewPair pair;
  long long outputFrame = 0;
  int offsetFrames = 0;
  int maxWidth = 0;
  int maxHeight = 0;
};

// Reads the two views of a request (qm::analysis::readPreviewViews); runs on a thread of the
// pool, never on the window's.
using PreviewReader = std::function<qm::analysis::PreviewViews(const PreviewRequest& request)>;

// What a read gave: the views, or why there are none.
struct PreviewRead {
  PreviewRequest request;
  std::optional<qm::analysis::PreviewViews> views;
  std::string error;
};

// "Preview": one frame of a pair as the output will look, with a slider over the output's frames
// (the offset applied, the frames of both clips shown) and the check views (red-cyan anaglyph, left
// minus right). It says what it does not show. Frames are read off the window's thread, one at a
// time: a position asked for while one is read replaces any asked for before it, and only the last
// one asked for is shown.
class TPreviewWindow : public QDialog {
  Q_OBJECT

public:
  explicit TPreviewWindow(QWidget* parent = nullptr);
  // Returns at once: a read under way ends on its own and its frame is dropped.
  ~TPreviewWindow() override;

  // Reads frames with `reader` from now on.
  void setReader(PreviewReader reader);

  // Shows `pair` as `options` would output it, the clips shifted by `offsetFrames`, from the
  // output's first frame (read off the window's thread; frameShown() tells when it is there).
  void showPair(const qm::ConversionOptions& options, const qm::analysis::PreviewPair& pair,
                int offsetFrames);

  // The frame shown now (empty when reading failed; the reason is then in the picture's place).
  const QImage& frame() const { return m_frame; }
  // Whether a frame asked for is still to be shown.
  bool reading() const;

signals:
  // The frame last asked for was read and is shown, or the reason it could not be.
  void frameShown();

private:
  // Asks for the frame at the slider's position.
  void askFrame();
  // Starts reading the position asked for last, if any.
  void readNext();
  // Takes a finished read: shown when nothing was asked for after it.
  void takeRead();
  // Lays the views read last out as the chosen view.
  void compose();

  QLabel* m_picture = nullptr;
  QLabel* m_position = nullptr;
  QSlider* m_slider = nullptr;
  QComboBox* m_view = nullptr;
  QFutureWatcher<PreviewRead>* m_reads = nullptr;
  PreviewReader m_reader;
  qm::ConversionOptions m_options;
  qm::analysis::PreviewPair m_pair;
  int m_offset = 0;
  std::optional<PreviewRequest> m_asked; // to be read once the read under way ends
  bool m_waiting = false;
  bool m_newPair = false; // no frame of the pair shown yet
  std::optional<qm::analysis::PreviewViews> m_views;
  PreviewRequest m_shown;
  QImage m_frame;
};
