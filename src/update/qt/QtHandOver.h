#pragma once

#include "update/HandOver.h"
#include "update/StepQueue.h"

#include <QObject>

namespace grendix {

// The hand-over on the Qt event loop: a worker's step is queued for the main thread, whose event
// loop is woken through an object it owns, and the worker blocks until the main thread has run
// it. Create it on the main thread and keep it for as long as transfers may run.
class TQtHandOver : public THandOver {
 public:
  TQtHandOver();
  // Runs what is still queued and waits until no worker is inside Run() any more.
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
  TStepQueue FSteps;
};

}  // namespace grendix
