#include "ControlsTool.h"

#include <QApplication>

#include <iostream>

int main(int argc, char** argv) {
  // The tool only draws into images, so it never needs a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int code = grendix::RunControlsTool(args, std::cout, std::cerr);
  std::cout.flush();
  return std::cout ? code : 1;
}
