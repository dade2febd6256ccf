#include "update/StepQueue.h"

namespace grendix {

TStepQueue::TStepQueue(std::function<void()> wake) : FWake(std::move(wake)) {}

void TStepQueue::Run(const std::function<void()>& step) {
  TPending pending{&step};
  {
    std::lock_guard lock(FMutex);
    ++FInside;
    FQueue.push_back(&pending);
    FQueued.notify_one();
  }
  if (FWake) FWake();

  std::unique_lock lock(FMutex);
  FDone.wait(lock, [&] { return pending.Done; });
  // The last touch of this object, under its lock: once no worker is inside, it may be destroyed.
  if (--FInside == 0) FQueued.notify_all();
  lock.unlock();
  if (pending.Error) std::rethrow_exception(pending.Error);
}

void TStepQueue::RunQueued() {
  for (;;) {
    TPending* pending = nullptr;
    bool more = false;
    {
      std::lock_guard lock(FMutex);
      if (FQueue.empty()) return;
      pending = FQueue.front();
      FQueue.pop_front();
      more = !FQueue.empty();
    }
    // The step may open a nested event loop, which must run the steps behind it too; an event
    // loop need not look again at what was posted before it began, so they are announced anew.
    if (more && FWake) FWake();
    try {
      (*pending->Step)();
    } catch (...) {
      pending->Error = std::current_exception();
    }
    std::lock_guard lock(FMutex);
    pending->Done = true;
    FDone.notify_all();
  }
}

bool TStepQueue::WaitForStep(TClock::time_point deadline) {
  std::unique_lock lock(FMutex);
  return FQueued.wait_until(lock, deadline, [&] { return !FQueue.empty(); });
}

void TStepQueue::Finish() {
  for (;;) {
    RunQueued();
    std::unique_lock lock(FMutex);
    FQueued.wait(lock, [&] { return !FQueue.empty() || FInside == 0; });
    if (FQueue.empty()) return;
  }
}

}  // namespace grendix
