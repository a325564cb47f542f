#pragma once

#include "app/controls.h"

#include <QColor>
#include <QPalette>

class QTabWidget;
class QWidget;

// Builds the six option pages into `pages`, in their order, and the five check boxes in two
// rows into `below`; every control gets its name, caption, items, hint and initial state.
// Returns the named controls.
Controls buildPages(QTabWidget* pages, QWidget* below);

// The background of a tinted panel under `palette`: the window colour with a little of `hue`.
QColor panelColour(const QPalette& palette, const QColor& hue);
