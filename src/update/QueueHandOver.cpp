#include "update/QueueHandOver.h"

namespace grendix {

TQueueHandOver::TQueueHandOver() : FMainThread(std::this_thread::get_id()) {}

TQueueHandOver::~TQueueHandOver() {
  for (;;) {
    ProcessMessages();
    std::unique_lock lock(FMutex);
    if (FInside == 0) return;
    FFinished.wait_for(lock, std::chrono::milliseconds(10));
  }
}

void TQueueHandOver::Run(const std::function<void()>& step) {
  if (std::this_thread::get_id() == FMainThread) {
    step();
    return;
  }
  TStep queued{&step, nullptr, false};
  std::unique_lock lock(FMutex);
  ++FInside;
  FQueue.push_back(&queued);
  FQueued.notify_all();
  FFinished.wait(lock, [&] { return queued.Done; });
  // Told while the lock is held, so the destructor cannot go on before this thread lets go.
  --FInside;
  FFinished.notify_all();
  if (queued.Error) std::rethrow_exception(queued.Error);
}

void TQueueHandOver::ProcessMessages() {
  std::unique_lock lock(FMutex);
  while (!FQueue.empty()) {
    TStep* next = FQueue.front();
    FQueue.pop_front();
    lock.unlock();
    try {
      (*next->Step)();
    } catch (...) {
      next->Error = std::current_exception();
    }
    lock.lock();
    next->Done = true;
    FFinished.notify_all();
  }
}

bool TQueueHandOver::PumpUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    ProcessMessages();
    if (done()) return true;
    std::unique_lock lock(FMutex);
    if (!FQueued.wait_until(lock, deadline, [&] { return !FQueue.empty(); })) return done();
  }
}

}  // namespace grendix
