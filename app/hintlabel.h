#pragma once

#include <QLabel>

// The status bar's hint line: always one line high, whatever the hint, so that nothing in the
// window moves while the pointer rests on a control. A hint longer than the line is cut with an
// ellipsis; the whole of it is the line's tooltip. text() is the whole hint.
class THintLabel : public QLabel {
public:
  explicit THintLabel(QWidget* parent = nullptr);

  // Shows `hint` (its tooltip too).
  void setHint(const QString& hint);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
};
