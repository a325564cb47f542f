#include "app/programicon.h"

#include <QPainter>
#include <QSvgRenderer>

// The picture lives in the window's static library, whose resources are not registered by
// themselves. Q_INIT_RESOURCE must stand outside every namespace.
static void loadResources() {
  static const bool loaded = [] {
    Q_INIT_RESOURCE(quillmere);
    return true;
  }();
  (void)loaded;
}

QPixmap programPixmap(int size) {
  loadResources();
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QSvgRenderer renderer(QStringLiteral(":/quillmere.svg"));
  QPainter painter(&pixmap);
  renderer.render(&painter);
  return pixmap;
}

QIcon programIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    icon.addPixmap(programPixmap(size));
  }
  return icon;
}
