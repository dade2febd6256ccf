#pragma once

#include <chrono>

namespace grendix {

// The local clock, read once for every date or time text the program composes.
class TClock {
 public:
  virtual ~TClock() = default;
  virtual std::chrono::system_clock::time_point Now() = 0;
};

}  // namespace grendix
