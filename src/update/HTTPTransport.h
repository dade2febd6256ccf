#pragma once

#include "update/FetchOptions.h"
#include "update/HTTPRequest.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace grendix {

// The HTTP client under the download worker, in the worker's own order of calls. Results of
// Send are not examined: a failure shows as a status of 0.
class THTTPTransport {
 public:
  virtual ~THTTPTransport() = default;
  virtual void Send(const THTTPRequest& request, const TFetchLimits& limits) = 0;
  // Waits for the final answer's headers (after redirects) and gives its status code; 0 when no
  // answer came (no connection, a time-out, a redirect too many or to another scheme).
  virtual int Status() = 0;
  // The length header's text; false when there is none or it has 64 characters or more.
  virtual bool QueryContentLength(std::string& value) = 0;
  // Moves the next read OFFSET bytes into the body.
  virtual bool Seek(uint32_t offset) = 0;
  // Up to SIZE body bytes; BYTESREAD 0 only at the end of the body.
  virtual bool Read(char* buffer, uint32_t size, uint32_t& bytesRead) = 0;
};

// Makes the client for one transfer; called on the worker thread.
using TTransportFactory = std::function<std::unique_ptr<THTTPTransport>()>;

// The real client, on libcurl, linked in (grendix_update_curl). The window does not link it: it
// opens the same client from a module beside it when it first needs one (TTransportModule), so
// that libcurl and what it pulls in are not loaded at start-up.
std::unique_ptr<THTTPTransport> NewCurlTransport();

// What the module and the program must agree on: the interface's revision, bumped with any change
// to the class or the types it takes, and their sizes as a guard against a forgotten bump.
inline constexpr uint32_t TransportInterfaceVersion =
    (1u << 16) | ((sizeof(THTTPRequest) * 31u + sizeof(TFetchLimits)) & 0xffffu);

}  // namespace grendix

// The module's one exported function: a new client, owned by the caller, when VERSION is the
// module's own TransportInterfaceVersion; null otherwise.
extern "C" grendix::THTTPTransport* GrendixNewTransport(uint32_t version);

namespace grendix {

// The exported function's name and type, for the loader.
inline constexpr const char* TransportEntryName = "GrendixNewTransport";
using TTransportEntry = THTTPTransport* (*)(uint32_t version);

}  // namespace grendix
