#pragma once

#include "update/HTTPTransport.h"

#include <curl/curl.h>

#include <string>

namespace grendix {

// THTTPTransport on libcurl's multi interface, driven from the worker's own calls: a read
// waits until curl has delivered body bytes, and curl is paused while earlier ones are unread,
// so no more than one receive block is held.
class TCurlTransport : public THTTPTransport {
 public:
  TCurlTransport();
  ~TCurlTransport() override;
  TCurlTransport(const TCurlTransport&) = delete;
  TCurlTransport& operator=(const TCurlTransport&) = delete;

  void Send(const THTTPRequest& request) override;
  bool QueryContentLength(std::string& value) override;
  bool Seek(uint32_t offset) override;
  bool Read(char* buffer, uint32_t size, uint32_t& bytesRead) override;

 private:
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  void Drive();
  bool Unread() const { return FPendingPos < FPending.size(); }

  CURL* FEasy = nullptr;
  CURLM* FMulti = nullptr;
  curl_slist* FHeaders = nullptr;
  curl_slist* FConnectTo = nullptr;
  bool FAdded = false;
  bool FFinished = true;
  CURLcode FResult = CURLE_OK;
  bool FHeadersDone = false;
  bool FInformational = false;  // the response being received is a 1xx one
  bool FHasLength = false;
  std::string FLength;
  bool FPaused = false;
  std::string FPending;
  size_t FPendingPos = 0;
};

}  // namespace grendix
