#pragma once

#include "update/HandOver.h"
#include "update/StepQueue.h"

#include <chrono>
#include <functional>
#include <thread>

namespace grendix {

// A hand-over without a window toolkit: workers queue their steps and wait; the thread that
// created the object runs them when it pumps. Tests and command-line programs use it.
class TQueueHandOver : public THandOver {
 public:
  TQueueHandOver();
  // Runs what is still queued and waits until no worker is inside Run() any more, so a worker
  // that has just been answered never touches a destroyed object.
  ~TQueueHandOver() override;
  TQueueHandOver(const TQueueHandOver&) = delete;
  TQueueHandOver& operator=(const TQueueHandOver&) = delete;

  void Run(const std::function<void()>& step) override;
  void ProcessMessages() override;

  // Pumps until DONE() holds or TIMEOUT has passed, sleeping while nothing is queued; returns
  // DONE()'s last value.
  bool PumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  std::thread::id FMainThread;
  TStepQueue FSteps;
};

}  // namespace grendix
