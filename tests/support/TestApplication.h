#pragma once

#include <QApplication>

namespace grendix::test {

// The one QApplication of a widget test executable, made on first use.
inline void EnsureApplication() {
  static int argc = 1;
  static char arg0[] = "widget_tests";
  static char* argv[] = {arg0, nullptr};
  if (QApplication::instance() == nullptr) new QApplication(argc, argv);
}

}  // namespace grendix::test
