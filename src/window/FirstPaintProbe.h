#pragma once

#include <QObject>

class QWidget;

namespace grendix {

// For start-up measurements: once WINDOW has been painted for the first time, writes
// "first-paint <nanoseconds of CLOCK_MONOTONIC>" to standard output and ends the process at once,
// exit status 0. Only when the environment variable GRENDIX_FIRST_PAINT_EXIT is set; the
// start-up benchmark sets it.
class TFirstPaintProbe : public QObject {
 public:
  static constexpr const char* EnvironmentVariable = "GRENDIX_FIRST_PAINT_EXIT";

  // Installs a probe on WINDOW, which it then belongs to, when the environment asks for one.
  // Call it before the window is shown.
  static void InstallIfAsked(QWidget& window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit TFirstPaintProbe(QWidget& window);

  QWidget& FWindow;
  bool FPainting = false;
};

}  // namespace grendix
