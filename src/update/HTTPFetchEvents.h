#pragma once
// The download events. Sender is the component, except for progress, whose Sender is the worker.

#include <cstdint>
#include <functional>
#include <string>

namespace grendix {

class THTTPFetch;
class THTTPFetchThread;

using TOnProgressEvent =
    std::function<void(THTTPFetchThread& Sender, int32_t TotalSize, int32_t BytesRead)>;
using TOnDoneFileEvent =
    std::function<void(THTTPFetch& Sender, const std::string& FileName, int32_t FileSize)>;
using TOnDoneStringEvent = std::function<void(THTTPFetch& Sender, const std::string& Result)>;
using TNotifyEvent = std::function<void(THTTPFetch& Sender)>;

}  // namespace grendix
