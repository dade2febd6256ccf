#include "update/StepQueue.h"

#include <thread>

namespace grendix {
namespace {

// A worker's answer takes a few microseconds when the main thread lingers, and tens of them when
// its event loop must be woken first; longer waits are slept.
constexpr auto kWorkerSpin = std::chrono::microseconds(60);
// How long the main thread waits for the next step of a fast transfer. A worker that reads a
// buffered block and writes it away comes back well within this.
constexpr auto kLinger = std::chrono::microseconds(50);
// The most the main thread stays in RunQueued while it lingers, so the window stays responsive.
constexpr auto kLingerBudget = std::chrono::milliseconds(2);

// Waiting without sleeping, yet giving way: on a busy machine the thread waited for may be
// runnable on this very processor.
inline void Relax() {
  std::this_thread::yield();
}

}  // namespace

TStepQueue::TStepQueue(std::function<void()> wake) : FWake(std::move(wake)) {}

void TStepQueue::Run(const std::function<void()>& step) {
  FInside.fetch_add(1, std::memory_order_relaxed);
  TPending pending{&step, TClock::now(), nullptr};
  bool wake = false;
  {
    std::lock_guard lock(FMutex);
    FQueue.push_back(&pending);
    FWaiting.store(FQueue.size(), std::memory_order_release);
    wake = !FLingering;
    if (FMainWaits) FQueued.notify_one();
  }
  if (wake && FWake) FWake();

  // Only a main thread that lingers answers within a spin; one that must be woken first takes
  // long enough to sleep meanwhile.
  const TClock::time_point spinUntil = TClock::now() + (wake ? kWorkerSpin / 6 : kWorkerSpin);
  while (!pending.Done.load(std::memory_order_acquire) && TClock::now() < spinUntil) Relax();
  if (!pending.Done.load(std::memory_order_acquire)) {
    std::unique_lock lock(FMutex);
    pending.Sleeping = true;
    FDone.wait(lock, [&] { return pending.Done.load(std::memory_order_relaxed); });
  }
  std::exception_ptr error = std::move(pending.Error);
  // The last touch of this object: once no worker is inside, it may be destroyed.
  FInside.fetch_sub(1, std::memory_order_release);
  if (error) std::rethrow_exception(error);
}

TStepQueue::TPending* TStepQueue::Pop(bool& more) {
  std::lock_guard lock(FMutex);
  more = false;
  if (FQueue.empty()) return nullptr;
  TPending* next = FQueue.front();
  FQueue.pop_front();
  FWaiting.store(FQueue.size(), std::memory_order_relaxed);
  more = !FQueue.empty();
  return next;
}

void TStepQueue::Answer(TPending& pending) {
  std::lock_guard lock(FMutex);
  const bool sleeping = pending.Sleeping;
  // A spinning worker may return, and its PENDING go, as soon as this is seen.
  pending.Done.store(true, std::memory_order_release);
  if (sleeping) FDone.notify_all();
}

bool TStepQueue::Linger(TClock::time_point until) {
  {
    std::lock_guard lock(FMutex);
    if (!FQueue.empty()) return true;
    FLingering = true;
  }
  while (FWaiting.load(std::memory_order_acquire) == 0 && TClock::now() < until) Relax();
  // Whatever was queued while the flag was up woke nobody: it is this thread's to run.
  std::lock_guard lock(FMutex);
  FLingering = false;
  return !FQueue.empty();
}

void TStepQueue::RunQueued() {
  const TClock::time_point budgetEnd = TClock::now() + kLingerBudget;
  for (;;) {
    bool more = false;
    TPending* pending = Pop(more);
    if (pending == nullptr) {
      const TClock::time_point now = TClock::now();
      if (!FFast || now >= budgetEnd) return;
      if (!Linger(std::min(budgetEnd, now + kLinger))) return;
      continue;
    }
    FFast = pending->Queued - FLastAnswered < kLinger;
    // The step may open a nested event loop, which must run the steps behind it too; an event
    // loop need not look again at what was posted before it began, so they are announced anew.
    if (more && FWake) FWake();
    try {
      (*pending->Step)();
    } catch (...) {
      pending->Error = std::current_exception();
    }
    Answer(*pending);
    FLastAnswered = TClock::now();
  }
}

bool TStepQueue::WaitForStep(TClock::time_point deadline) {
  std::unique_lock lock(FMutex);
  FMainWaits = true;
  const bool queued = FQueued.wait_until(lock, deadline, [&] { return !FQueue.empty(); });
  FMainWaits = false;
  return queued;
}

void TStepQueue::Finish() {
  for (;;) {
    RunQueued();
    if (FInside.load(std::memory_order_acquire) == 0) return;
    WaitForStep(TClock::now() + std::chrono::milliseconds(10));
  }
}

}  // namespace grendix
