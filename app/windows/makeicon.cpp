// Draws the program's picture (an SVG file) at the sizes Windows shows a program icon at and writes
// them as one .ico file of PNG images: makeicon <picture.svg> <icon.ico>.
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <vector>

namespace {

void putLittle(QByteArray& out, unsigned value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.append(static_cast<char>((value >> (8 * i)) & 0xff));
  }
}

} // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: makeicon <picture.svg> <icon.ico>\n");
    return 2;
  }
  QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
  if (!renderer.isValid()) {
    std::fprintf(stderr, "makeicon: %s is no SVG picture\n", argv[1]);
    return 1;
  }
  const std::vector<int> sizes{16, 20, 24, 32, 40, 48, 64, 128, 256};
  std::vector<QByteArray> pngs;
  for (int size : sizes) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    pngs.push_back(png);
  }
  // ICONDIR, then one ICONDIRENTRY per image, then the images.
  QByteArray ico;
  putLittle(ico, 0, 2);
  putLittle(ico, 1, 2);
  putLittle(ico, static_cast<unsigned>(sizes.size()), 2);
  unsigned offset = 6 + 16 * static_cast<unsigned>(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const unsigned side = sizes[i] >= 256 ? 0 : static_cast<unsigned>(sizes[i]);
    putLittle(ico, side, 1);
    putLittle(ico, side, 1);
    putLittle(ico, 0, 1); // no palette
    putLittle(ico, 0, 1);
    putLittle(ico, 1, 2);  // colour planes
    putLittle(ico, 32, 2); // bits per pixel
    putLittle(ico, static_cast<unsigned>(pngs[i].size()), 4);
    putLittle(ico, offset, 4);
    offset += static_cast<unsigned>(pngs[i].size());
  }
  for (const auto& png : pngs) {
    ico.append(png);
  }
  QFile out(QString::fromLocal8Bit(argv[2]));
  if (!out.open(QIODevice::WriteOnly) || out.write(ico) != ico.size()) {
    std::fprintf(stderr, "makeicon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
