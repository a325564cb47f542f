// Runs the window's test classes on Qt's offscreen platform: all of them, or only the one named
// by the first argument (the remaining arguments go to Qt Test).
#include "apptests.h"

#include <QApplication>

#include <cstring>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName("Quillmere");
  const std::vector<std::pair<const char*, int (*)(int, char**)>> classes{
      {"catalogue", runCatalogueTest}, {"window", runWindowTest},   {"commands", runCommandsTest},
      {"dialogs", runDialogsTest},     {"summary", runSummaryTest}, {"offset", runOffsetTest},
      {"firstuse", runFirstUseTest},
  };
  if (argc > 1) {
    for (const auto& [name, run] : classes) {
      if (std::strcmp(argv[1], name) == 0) {
        argv[1] = argv[0];
        return run(argc - 1, argv + 1);
      }
    }
  }
  int failed = 0;
  for (const auto& [name, run] : classes) {
    failed += run(argc, argv);
  }
  return failed;
}
