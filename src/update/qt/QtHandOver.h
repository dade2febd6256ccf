#pragma once

#include "update/HandOver.h"

#include <QObject>

namespace grendix {

// The hand-over on the Qt event loop: a worker's step is queued to an object of the main
// thread and the worker blocks until the main thread has run it. Create it on the main thread
// and keep it for as long as transfers may run.
class TQtHandOver : public THandOver {
 public:
  TQtHandOver();
  ~TQtHandOver() override;
  TQtHandOver(const TQtHandOver&) = delete;
  TQtHandOver& operator=(const TQtHandOver&) = delete;

  // The program's hand-over: made on the first call, which must be on the main thread, and
  // never destroyed, so a worker that outlives its window is still answered (and its late
  // completion dropped by the component).
  static TQtHandOver& Instance();

  void Run(const std::function<void()>& step) override;
  void ProcessMessages() override;

 private:
  QObject* FReceiver;
};

}  // namespace grendix
