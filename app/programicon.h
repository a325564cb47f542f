#pragma once

#include <QIcon>
#include <QPixmap>

// The program's icon, drawn from its SVG picture: `size` pixels square.
QPixmap programPixmap(int size);
// The icon at the sizes a desktop asks for.
QIcon programIcon();
