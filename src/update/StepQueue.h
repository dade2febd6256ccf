#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

namespace grendix {

// What every hand-over does apart from waking its event loop: workers queue steps and sleep
// until the main thread has run them.
class TStepQueue {
 public:
  using TClock = std::chrono::steady_clock;

  // WAKE is called on a worker, with no lock held, after it queued a step: it must make the main
  // thread's event loop call RunQueued soon. It may be empty when the main thread waits in
  // WaitForStep instead.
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
    std::exception_ptr Error;
    bool Done = false;
  };

  const std::function<void()> FWake;
  std::mutex FMutex;
  std::condition_variable FQueued;  // for the main thread: a step waits, or the last worker left
  std::condition_variable FDone;    // for the workers: a step was answered
  // Guarded by FMutex.
  std::deque<TPending*> FQueue;
  int FInside = 0;  // workers inside Run()
};

}  // namespace grendix
