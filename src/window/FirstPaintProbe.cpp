#include "window/FirstPaintProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace grendix {

TFirstPaintProbe::TFirstPaintProbe(QWidget& window) : QObject(&window), FWindow(window) {
  // On the application, so the window's first expose is seen even when show() delivers it.
  QCoreApplication::instance()->installEventFilter(this);
}

void TFirstPaintProbe::InstallIfAsked(QWidget& window) {
  if (std::getenv(EnvironmentVariable) != nullptr) new TFirstPaintProbe(window);
}

// A widget window paints its whole tree while it handles its first expose; the probe hands that
// expose on itself, so the time it takes afterwards is the end of the first paint.
bool TFirstPaintProbe::eventFilter(QObject* watched, QEvent* event) {
  if (FPainting || event->type() != QEvent::Expose || watched != FWindow.windowHandle() ||
      !FWindow.windowHandle()->isExposed())
    return false;
  FPainting = true;
  QCoreApplication::sendEvent(watched, event);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::printf("first-paint %lld\n",
              static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  std::fflush(stdout);
  ::_exit(0);
}

}  // namespace grendix
