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

  void Run(const std::function<void()>& step) override;
  void ProcessMessages() override;

 private:
  QObject* FReceiver;
};

}  // namespace grendix
