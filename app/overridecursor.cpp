#include "app/overridecursor.h"

#include <QApplication>

OverrideCursor::OverrideCursor(Qt::CursorShape shape) {
  QApplication::setOverrideCursor(shape);
}

OverrideCursor::~OverrideCursor() {
  QApplication::restoreOverrideCursor();
}
