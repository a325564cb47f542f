// The yardstick of bench/windows-start.sh: a bare Qt Widgets main window with six tab pages, built
// against the same Windows SDK as quillmere.exe. It runs until it is ended.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTabWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("Bare window");
  auto* tabs = new QTabWidget;
  for (int i = 1; i <= 6; ++i) {
    tabs->addTab(new QLabel(QStringLiteral("Page %1").arg(i)), QStringLiteral("Tab %1").arg(i));
  }
  window.setCentralWidget(tabs);
  window.resize(640, 480);
  window.show();
  return app.exec();
}
