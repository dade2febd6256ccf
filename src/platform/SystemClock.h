/*
 * A clock whose Now reads the system wall clock directly.
 */
#pragma once

#include "platform/Clock.h"

namespace grendix {

class TSystemClock : public TClock {
 public:
  std::chrono::system_clock::time_point Now() override { return std::chrono::system_clock::now(); }
};

}  // namespace grendix
