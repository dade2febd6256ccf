#pragma once

#include "update/HTTPFetchEvents.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace grendix {

// Bounds of one transfer. A transfer that exceeds one fails (OnError).
struct TFetchLimits {
  // Bodies larger than this fail, whether the length header announces it or the bytes show it.
  // The default keeps the 32-bit counters exact.
  uint64_t MaxBodySize = INT32_MAX;
  // How long establishing the connection may take.
  std::chrono::milliseconds ConnectTimeout{30000};
  // How long the connection may stay silent once it is up, while the worker waits for the answer
  // or for more of the body. Time the worker spends handing progress over does not count.
  std::chrono::milliseconds IdleTimeout{30000};
  // Redirects followed, over HTTP and HTTPS only; one more fails the transfer.
  int MaxRedirects = 5;
};

// What one worker does, beside the request it sends: copies of the component's settings taken
// when the transfer starts.
struct TFetchOptions {
  bool ToFile = false;  // FetchFile: the body goes to FileName, else into a text
  std::string FileName;
  bool BinaryData = false;  // no readable length header: fail without reading
  int32_t PosIndex = 0;     // 0 the whole body; 1, 2, 3 one third of it
  TOnProgressEvent OnProgress;
  TFetchLimits Limits;
};

}  // namespace grendix
