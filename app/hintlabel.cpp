/*
 * Implements the status bar's hint line as a plain-text label that never wraps and asks only for
 * one line's height, so the status bar can give it any width. Painting cuts the text with an
 * ellipsis at the right edge, while text() and the tooltip keep the whole hint.
 */
#include "app/hintlabel.h"

#include <QPainter>
#include <QStyle>

THintLabel::THintLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  // Ignored lets the layout make the label narrower than its text; Fixed holds it at the one-line
  // height of sizeHint.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void THintLabel::setHint(const QString& hint) {
  setText(hint);
  setToolTip(hint);
}

QSize THintLabel::sizeHint() const {
  // Any width: the status bar gives the line what it has.
  return {0, fontMetrics().height() + contentsMargins().top() + contentsMargins().bottom()};
}

QSize THintLabel::minimumSizeHint() const {
  return sizeHint();
}

void THintLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = contentsRect();
  // Cutting at paint time rather than in setHint fits the text again on every resize.
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
  style()->drawItemText(&painter, area, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                        shown, foregroundRole());
}
