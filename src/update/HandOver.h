#pragma once

#include <functional>

namespace grendix {

// The one way a download worker reaches the main thread. Run() blocks the calling worker until
// the main thread has run STEP while retrieving its messages; an exception STEP throws there is
// raised again in the worker. ProcessMessages() is the main thread's "pump messages": it runs
// every step that is waiting and returns. The object must outlive every transfer that uses it.
class THandOver {
 public:
  virtual ~THandOver() = default;
  virtual void Run(const std::function<void()>& step) = 0;
  virtual void ProcessMessages() = 0;
};

}  // namespace grendix
