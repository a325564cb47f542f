#pragma once

#include "app/controls.h"

#include <QColor>
#include <QPalette>

class QTabWidget;
class QWidget;

// Builds the pages into `pages` and the strip below them into `below` from the tables of frames
// and controls (controlTable(), frameTable()); every control gets its name, caption, items, hint
// and initial state, in the table's order. Returns the built controls.
Controls buildPages(QTabWidget* pages, QWidget* below);

// The background of a tinted panel under `palette`: the window colour with a little of `hue`.
QColor panelColour(const QPalette& palette, const QColor& hue);
