#include "update/QueueHandOver.h"

namespace grendix {

// The pumping thread sleeps in WaitForStep, which a queued step ends by itself.
TQueueHandOver::TQueueHandOver() : FMainThread(std::this_thread::get_id()) {}

TQueueHandOver::~TQueueHandOver() {
  FSteps.Finish();
}

void TQueueHandOver::Run(const std::function<void()>& step) {
  if (std::this_thread::get_id() == FMainThread) {
    step();
    return;
  }
  FSteps.Run(step);
}

void TQueueHandOver::ProcessMessages() {
  FSteps.RunQueued();
}

bool TQueueHandOver::PumpUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds timeout) {
  const auto deadline = TStepQueue::TClock::now() + timeout;
  for (;;) {
    ProcessMessages();
    if (done()) return true;
    if (!FSteps.WaitForStep(deadline)) return done();
  }
}

}  // namespace grendix
