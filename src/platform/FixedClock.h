#pragma once

#include "platform/Clock.h"

namespace grendix {

// A clock for tests: gives the time it was set to, then moves on by STEP after every reading,
// so a test can tell how often and in which order a text read the clock.
class TFixedClock : public TClock {
 public:
  explicit TFixedClock(std::chrono::system_clock::time_point now = {},
                       std::chrono::system_clock::duration step = {})
      : FNow(now), FStep(step) {}

  void Set(std::chrono::system_clock::time_point now) { FNow = now; }
  void SetStep(std::chrono::system_clock::duration step) { FStep = step; }

  std::chrono::system_clock::time_point Now() override {
    auto now = FNow;
    FNow += FStep;
    return now;
  }

 private:
  std::chrono::system_clock::time_point FNow;
  std::chrono::system_clock::duration FStep;
};

}  // namespace grendix
