// The floor of the start-up benchmark: an empty window of the main window's size, built with the
// same Qt, reporting its first paint the same way.

#include "app/window/FirstPaintProbe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Empty");
  window.resize(743, 539);
  grendix::TFirstPaintProbe::InstallIfAsked(window);
  window.show();
  return QApplication::exec();
}
