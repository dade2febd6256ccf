#pragma once

#include <string>

namespace grendix {

// One HTTP/1.0 request to port 80 of Host, as the download worker makes it.
struct THTTPRequest {
  std::string Host;
  std::string Path;
  std::string Agent;        // no User-Agent header when empty
  std::string AcceptTypes;  // sent as "Accept: " + AcceptTypes
  std::string UserName;
  std::string Password;
  std::string PostQuery;  // a form-encoded POST when not empty, else GET
  std::string Referer;    // no Referer header when empty
  bool UseCache = false;  // false: the answer must come from the server ("Pragma: no-cache")
  // "HOST:80:ADDRESS:PORT": where to connect instead; the request is unchanged.
  std::string ConnectTo;
};

}  // namespace grendix
