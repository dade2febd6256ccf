#pragma once
// What every hand-over promises, checked the same way for each of them: a test file supplies
// how the main thread pumps until a condition holds, at the top and nested inside a step.

#include "update/HandOver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace grendix::test {

// Runs the main thread's messages until DONE holds; false when it never did. A pump may look at
// DONE only after a step ran, so the workers report their end through a step.
using TPump = std::function<bool(const std::function<bool()>& done)>;

// Several workers hand over many steps at once, some of which fail: every step runs on the main
// thread exactly once, each error reaches its own worker and nobody waits for ever.
inline void ManyWorkersEachGetTheirOwnAnswers(THandOver& handOver, const TPump& pump) {
  constexpr int kWorkers = 4;
  constexpr int kSteps = 3000;
  const std::thread::id mainThread = std::this_thread::get_id();
  long ran = 0;  // only the main thread counts
  int offThread = 0;
  std::vector<int> caught(kWorkers, 0);
  std::vector<int> wrongErrors(kWorkers, 0);
  std::atomic<int> finished = 0;
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      for (int i = 0; i < kSteps; ++i) {
        const std::string tag = std::to_string(w) + "/" + std::to_string(i);
        try {
          handOver.Run([&] {
            if (std::this_thread::get_id() != mainThread) ++offThread;
            ++ran;
            if (i % 97 == 0) throw std::runtime_error(tag);
          });
        } catch (const std::runtime_error& error) {
          ++caught[w];
          if (error.what() != tag) ++wrongErrors[w];
        }
        // Now and then a pause, so that steps also come slowly, after the main thread went back.
        if (i % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
      }
      handOver.Run([&] { ++finished; });
    });
  }
  const bool done = pump([&] { return finished == kWorkers; });
  for (std::thread& worker : workers) worker.join();
  ASSERT_TRUE(done);
  EXPECT_EQ(ran, long{kWorkers} * kSteps);
  EXPECT_EQ(offThread, 0);
  for (int w = 0; w < kWorkers; ++w) {
    EXPECT_EQ(caught[w], (kSteps + 96) / 97) << "worker " << w;
    EXPECT_EQ(wrongErrors[w], 0) << "worker " << w;
  }
}

// A step that opens a nested loop (a message box) lets another worker's step run inside it,
// whether that step was queued while the nested loop runs or already waited, behind the outer
// step, when the main thread came to pump.
inline void AStepsNestedLoopRunsOtherWorkersSteps(THandOver& handOver, const TPump& pump,
                                                  const TPump& nestedLoop, bool queuedBefore) {
  std::atomic<bool> outerQueued = false;
  std::atomic<bool> outerStarted = false;
  std::atomic<bool> innerQueued = false;
  bool innerRan = false;
  bool innerRanInsideOuter = false;
  bool outerSawInner = false;
  bool insideOuter = false;
  std::atomic<int> finished = 0;

  std::thread outer([&] {
    outerQueued = true;
    handOver.Run([&] {
      insideOuter = true;
      outerStarted = true;
      outerSawInner = nestedLoop([&] { return innerRan; });
      insideOuter = false;
    });
    handOver.Run([&] { ++finished; });
  });
  std::thread inner([&] {
    if (queuedBefore) {
      while (!outerQueued) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } else {
      while (!outerStarted) std::this_thread::yield();
    }
    innerQueued = true;
    handOver.Run([&] {
      innerRan = true;
      innerRanInsideOuter = insideOuter;
    });
    handOver.Run([&] { ++finished; });
  });
  if (queuedBefore) {
    // The main thread is busy elsewhere until both steps wait.
    while (!innerQueued) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const bool done = pump([&] { return finished == 2; });
  outer.join();
  inner.join();
  ASSERT_TRUE(done);
  EXPECT_TRUE(outerSawInner);
  EXPECT_TRUE(innerRanInsideOuter);
}

// A hand-over destroyed while a worker waits in it runs the waiting step first and lets the
// worker out before it is gone.
template <typename THandOverType>
void DestructionAnswersAWaitingWorker(const std::function<THandOverType*()>& make) {
  THandOverType* handOver = make();
  const std::thread::id mainThread = std::this_thread::get_id();
  std::atomic<bool> queued = false;
  bool ranOnMain = false;
  std::thread worker([&] {
    queued = true;
    handOver->Run([&] { ranOnMain = std::this_thread::get_id() == mainThread; });
  });
  while (!queued) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  delete handOver;
  worker.join();
  EXPECT_TRUE(ranOnMain);
}

}  // namespace grendix::test
