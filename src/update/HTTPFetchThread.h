#pragma once

#include "update/DownloadFile.h"
#include "update/FetchOptions.h"
#include "update/HTTPRequest.h"
#include "update/HTTPTransport.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace grendix {

class THandOver;
class THTTPFetch;

// Lets a worker find out on the main thread whether its component still exists.
struct TFetchLink {
  THTTPFetch* Owner;
};

// The download worker: runs one transfer on a thread of its own, hands its progress and its
// completion to the main thread and deletes itself after the completion step has returned.
// Its counters are read by the main thread only while the worker waits in a hand-over.
class THTTPFetchThread {
 public:
  THTTPFetchThread(THTTPRequest request, TFetchOptions options);
  THTTPFetchThread(const THTTPFetchThread&) = delete;
  THTTPFetchThread& operator=(const THTTPFetchThread&) = delete;

  // Starts the thread with a client from TRANSPORTS. DONE runs on the main thread after the
  // body; the worker then deletes itself. LINK tells progress reports whether anyone listens.
  void Start(THandOver& handOver, TTransportFactory transports, std::shared_ptr<TFetchLink> link,
             std::function<void(THTTPFetchThread&)> done);

  // Stop request, honoured at the next check point; the transfer then fails.
  void Terminate();

  const TFetchOptions& Options() const { return FOptions; }
  // In file mode, the descriptor the body was written through: open, and naming the target's
  // new contents once the transfer succeeded, until the completion event has returned. -1
  // before the file was made and in text mode.
  int FileDescriptor() const { return FFile ? FFile->Descriptor() : -1; }

 private:
  friend class THTTPFetch;

  ~THTTPFetchThread();
  void Run();
  void Execute(THTTPTransport& transport);
  void SelectPart(THTTPTransport& transport);
  void ReserveText();
  void ReadBody(THTTPTransport& transport);
  void Deliver(const char* block, uint32_t size);
  void ReportProgress();
  void StopCheck() const;

  const THTTPRequest FRequest;
  const TFetchOptions FOptions;
  std::string FStringResult;
  std::optional<TDownloadFile> FFile;
  std::atomic<bool> FSucceeded{false};
  int32_t FTotalSize = 0;
  uint32_t FLastReadSize = 0;  // what the last read call gave
  uint32_t FBytesRead = 0;     // of the body, so far
  uint32_t FChunkSize = 0;
  int32_t FStartPos = 0;
  uint32_t FPartSize = 0;

  THandOver* FHandOver = nullptr;
  TTransportFactory FTransports;
  std::shared_ptr<TFetchLink> FLink;
  std::function<void(THTTPFetchThread&)> FDone;
  std::atomic<bool> FTerminated{false};
};

}  // namespace grendix
