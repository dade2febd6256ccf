#pragma once

#include "update/HandOver.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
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
  struct TStep {
    const std::function<void()>* Step;
    std::exception_ptr Error;
    bool Done = false;
  };

  std::thread::id FMainThread;
  std::mutex FMutex;
  std::condition_variable FQueued;
  std::condition_variable FFinished;
  std::deque<TStep*> FQueue;
  int FInside = 0;  // workers inside Run()
};

}  // namespace grendix
