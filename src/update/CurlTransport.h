#pragma once

#include "update/HTTPTransport.h"

#include <curl/curl.h>

#include <chrono>
#include <string>

namespace grendix {

// THTTPTransport on libcurl's multi interface, driven from the worker's own calls: a read
// waits until curl has delivered body bytes, and curl is paused while a megabyte of earlier ones
// is unread, so no more than that is held.
class TCurlTransport : public THTTPTransport {
 public:
  TCurlTransport();
  ~TCurlTransport() override;
  TCurlTransport(const TCurlTransport&) = delete;
  TCurlTransport& operator=(const TCurlTransport&) = delete;

  void Send(const THTTPRequest& request, const TFetchLimits& limits) override;
  int Status() override;
  bool QueryContentLength(std::string& value) override;
  bool Seek(uint32_t offset) override;
  bool Read(char* buffer, uint32_t size, uint32_t& bytesRead) override;

 private:
  using TClock = std::chrono::steady_clock;

  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  void Drive();
  void StartWaiting();
  bool Unread() const { return FPendingPos < FPending.size(); }

  CURL* FEasy = nullptr;
  CURLM* FMulti = nullptr;
  curl_slist* FHeaders = nullptr;
  curl_slist* FConnectTo = nullptr;
  bool FAdded = false;
  bool FFinished = true;
  CURLcode FResult = CURLE_OK;
  bool FHeadersDone = false;
  int FStatus = 0;            // of the response being received
  bool FHasLocation = false;  // the response being received names a redirect target
  int FRedirectsLeft = 0;
  bool FHasLength = false;
  std::string FLength;
  bool FPaused = false;
  std::string FPending;
  size_t FPendingPos = 0;
  // The idle time-out: silence is measured from the later of the connection's start, the last
  // bytes received and the moment the worker came back to wait.
  std::chrono::milliseconds FIdleTimeout{0};
  bool FConnected = false;
  uint64_t FReceived = 0;  // header and body bytes so far
  uint64_t FReceivedAtCheck = 0;
  TClock::time_point FQuietSince;
};

}  // namespace grendix
