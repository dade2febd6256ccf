#pragma once

#include "update/FetchOptions.h"
#include "update/HTTPFetchEvents.h"
#include "update/HTTPTransport.h"

#include <cstdint>
#include <memory>
#include <string>

namespace grendix {

class THandOver;
class THTTPFetchThread;
struct TFetchLink;

// Fetches one resource over HTTP on a worker thread of its own and reports progress and the
// outcome as events on the main thread (through HANDOVER). At most one transfer at a time.
// Properties are plain fields; a transfer takes copies when it starts, except the three
// completion events, which are read when it ends. All members are for the main thread.
class THTTPFetch {
 public:
  // Each transfer gets its HTTP client from TRANSPORTS.
  THTTPFetch(THandOver& handOver, TTransportFactory transports);
  // Requests the stop and returns without waiting; a late completion is dropped.
  ~THTTPFetch();
  THTTPFetch(const THTTPFetch&) = delete;
  THTTPFetch& operator=(const THTTPFetch&) = delete;

  std::string AcceptTypes = "*/*";
  std::string Agent = "Morvath HTTPFetch";
  bool BinaryData = false;
  std::string URL;
  bool UseCache = false;
  std::string FileName;
  std::string UserName;
  std::string Password;
  std::string PostQuery;
  std::string Referer;
  int32_t PosIndex = 0;
  bool WaitThread = false;
  TOnProgressEvent OnProgress;
  TOnDoneFileEvent OnDoneFile;
  TOnDoneStringEvent OnDoneString;
  TNotifyEvent OnError;

  // Where to connect instead of URL's host, port 80, without changing the request:
  // "HOST:80:ADDRESS:PORT" as curl's connect-to option takes it. Empty: connect to the host.
  std::string ConnectTo;
  // Size, time-out and redirect bounds of each transfer.
  TFetchLimits Limits;

  // Body into the file FileName, reported by OnDoneFile. Nothing happens while busy. With
  // WaitThread it returns only after the completion event has returned.
  void FetchFile();
  // Body into a text, reported by OnDoneString. Nothing happens while busy. With WaitThread it
  // pumps the waiting messages once and returns while the transfer goes on.
  void FetchString();
  // Requests the running transfer's stop and returns at once; OnError follows.
  void CancelTransfer();

  // The running worker, or none; cleared after the completion event has returned.
  THTTPFetchThread* ActiveThread() const { return FActiveThread; }

 private:
  void Start(bool toFile);
  void TransferDone(THTTPFetchThread& thread);

  THandOver& FHandOver;
  TTransportFactory FTransports;
  std::shared_ptr<TFetchLink> FLink;
  THTTPFetchThread* FActiveThread = nullptr;
};

}  // namespace grendix
