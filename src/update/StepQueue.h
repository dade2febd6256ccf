#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

namespace grendix {

// What every hand-over does apart from waking its event loop: workers queue steps and wait for
// them, the main thread runs them. A progress step per block makes the round trip the cost of a
// fast transfer, so neither side sleeps at once: a worker spins briefly for its answer before it
// sleeps, and the main thread, while steps come in quick succession, lingers a moment for the
// next one before it returns to its event loop (never longer than a few milliseconds in all, and
// not at all once steps come slowly).
class TStepQueue {
 public:
  using TClock = std::chrono::steady_clock;

  // WAKE is called on a worker, with no lock held, after it queued a step that the main thread
  // is not already lingering for: it must make the main thread's event loop call RunQueued soon.
  // It may be empty when the main thread waits in WaitForStep instead.
  explicit TStepQueue(std::function<void()> wake = {});
  TStepQueue(const TStepQueue&) = delete;
  TStepQueue& operator=(const TStepQueue&) = delete;

  // Worker side: queues STEP, waits until the main thread ran it and raises its error again.
  void Run(const std::function<void()>& step);

  // Main thread: runs the waiting steps, each with no lock held so that it may open a nested
  // event loop in which further steps run, and returns once none is waiting.
  void RunQueued();
  // Main thread: sleeps until a step is waiting or DEADLINE has passed; true when one waits.
  bool WaitForStep(TClock::time_point deadline);
  // Main thread: runs steps until no worker is inside Run() any more, so that a worker that has
  // just been answered never touches a destroyed queue.
  void Finish();

 private:
  struct TPending {
    const std::function<void()>* Step;
    TClock::time_point Queued;
    std::exception_ptr Error;
    bool Sleeping = false;  // guarded by FMutex
    std::atomic<bool> Done{false};
  };

  TPending* Pop(bool& more);
  void Answer(TPending& pending);
  bool Linger(TClock::time_point until);

  const std::function<void()> FWake;
  std::mutex FMutex;
  std::condition_variable FQueued;  // for the main thread in WaitForStep
  std::condition_variable FDone;    // for sleeping workers
  std::deque<TPending*> FQueue;
  std::atomic<size_t> FWaiting{0};  // FQueue's size, for the lingering main thread to watch
  bool FLingering = false;          // the main thread spins for the next step
  bool FMainWaits = false;          // the main thread sleeps in WaitForStep
  std::atomic<int> FInside{0};      // workers inside Run()
  // Main thread only: when the last step was answered, and whether the step after it came soon
  // enough that lingering would have caught it.
  TClock::time_point FLastAnswered{};
  bool FFast = false;
};

}  // namespace grendix
