// The floor of the start-up benchmark: an empty window of the main window's size, built with the
// same Qt, reporting its first paint the same way. With --one-label it shows one line of text,
// which is what any window with text pays for Qt's font set-up.

#include "window/FirstPaintProbe.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Empty");
  window.resize(743, 539);
  if (argc > 1 && std::strcmp(argv[1], "--one-label") == 0)
    (new QLabel("Kestrune Grendix 2015", &window))->move(20, 20);
  grendix::TFirstPaintProbe::InstallIfAsked(window);
  window.show();
  return QApplication::exec();
}
