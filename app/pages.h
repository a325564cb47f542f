#pragma once

#include "app/controls.h"

class QTabWidget;
class QWidget;

// Builds the six option pages into `pages`, in their order, and the five check boxes in two
// rows into `below`; every control gets its name, caption, items, hint and initial state.
// Returns the named controls.
Controls buildPages(QTabWidget* pages, QWidget* below);
