#include "ControlsTool.h"

#include <QApplication>

#include <iostream>

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const bool alone = args.size() == 1;
  int code = 0;
  if (alone && args[0] == "--version") {
    std::cout << "grendix-controls (Kestrune Grendix) " GRENDIX_VERSION "\n";
  } else if (alone && args[0] == "--help") {
    code = grendix::RunControlsTool(args, std::cout, std::cerr);  // needs no Qt
  } else {
    // The tool only draws into images, so it never needs a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    code = grendix::RunControlsTool(args, std::cout, std::cerr);
  }
  std::cout.flush();
  return std::cout ? code : 1;
}
