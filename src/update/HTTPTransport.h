#pragma once

#include "update/HTTPRequest.h"

#include <cstdint>
#include <memory>
#include <string>

namespace grendix {

// The HTTP client under the download worker, in the worker's own order of calls. Results of
// Send are not examined: a failure shows as a failed length query and a failed or empty read.
class THTTPTransport {
 public:
  virtual ~THTTPTransport() = default;
  virtual void Send(const THTTPRequest& request) = 0;
  // The length header's text; false when there is none or it has 64 characters or more.
  virtual bool QueryContentLength(std::string& value) = 0;
  // Moves the next read OFFSET bytes into the body.
  virtual bool Seek(uint32_t offset) = 0;
  // Up to SIZE body bytes; BYTESREAD 0 only at the end of the body.
  virtual bool Read(char* buffer, uint32_t size, uint32_t& bytesRead) = 0;
};

// The real client, on libcurl.
std::unique_ptr<THTTPTransport> NewCurlTransport();

}  // namespace grendix
