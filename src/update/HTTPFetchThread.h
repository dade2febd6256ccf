#pragma once

#include "update/HTTPFetchEvents.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace grendix {

class THandOver;
class THTTPFetch;
class THTTPTransport;

// Lets a worker find out on the main thread whether its component still exists.
struct TFetchLink {
  THTTPFetch* Owner;
};

// The download worker: runs one transfer on a thread of its own, hands its progress and its
// completion to the main thread and deletes itself after the completion step has returned.
// Counters are read by the main thread only while the worker waits in a hand-over.
class THTTPFetchThread {
 public:
  THTTPFetchThread(std::string AcceptTypes, std::string Agent, std::string URL,
                   std::string FileName, std::string UserName, std::string Password,
                   std::string PostQuery, std::string Referer, bool BinaryData, bool UseCache,
                   TOnProgressEvent progress, bool ToFile, int32_t PosIndex);
  THTTPFetchThread(const THTTPFetchThread&) = delete;
  THTTPFetchThread& operator=(const THTTPFetchThread&) = delete;

  // Starts the thread. DONE runs on the main thread after the body; the worker then deletes
  // itself. LINK tells progress reports whether anyone still listens.
  void Start(THandOver& handOver, std::shared_ptr<TFetchLink> link,
             std::function<void(THTTPFetchThread&)> done, std::string connectTo);

  // Stop request, honoured at the next check point.
  void Terminate() { FTerminated = true; }

  const std::string AcceptTypes, Agent, URL, FileName;
  std::string StringResult;
  const std::string UserName, Password, PostQuery, Referer;
  const int32_t PosIndex;
  const bool BinaryData, UseCache;
  std::atomic<bool> Succeeded{false};
  int32_t TotalSize = 0;
  const bool ToFile;
  uint32_t BytesRead = 0;
  uint32_t Readed = 0;
  uint32_t ChunkSize = 0;
  int32_t StartPos = 0;
  uint32_t PartSize = 0;

 private:
  ~THTTPFetchThread();
  void Run();
  void Execute(THTTPTransport& transport);
  void ReadBody(THTTPTransport& transport, std::string& fileBytes);
  void ReportProgress();
  bool Stopped() const { return FTerminated; }

  TOnProgressEvent FProgress;
  THandOver* FHandOver = nullptr;
  std::shared_ptr<TFetchLink> FLink;
  std::function<void(THTTPFetchThread&)> FDone;
  std::string FConnectTo;
  std::atomic<bool> FTerminated{false};
};

}  // namespace grendix
