#pragma once

#include "update/HTTPTransport.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace grendix {

// Where the libcurl client's module lies, from the program's folder. A folder of its own keeps it
// out of the package's library folders, which the system's library cache looks at.
inline constexpr const char* TransportModuleName = "modules/grendix-transport.so";

// The HTTP client in a module opened on first use, so a program that downloads a second after
// start-up does not load libcurl and its libraries before its window shows. Only the fixed path
// it is given is opened, never a name looked up on a search path.
class TTransportModule {
 public:
  // PATH must be absolute; VERSION is what the module is asked to serve.
  explicit TTransportModule(std::string path, uint32_t version = TransportInterfaceVersion);
  // The module stays loaded: transports it made may still run on workers to the process's end.
  ~TTransportModule() = default;
  TTransportModule(const TTransportModule&) = delete;
  TTransportModule& operator=(const TTransportModule&) = delete;

  // A client for one transfer; any thread. The first call opens the module. When it cannot be
  // opened or refuses the version, a client whose every transfer fails (no answer, status 0),
  // and the reason is in Error() and, once, on standard error.
  std::unique_ptr<THTTPTransport> NewTransport();
  // Why the module could not be used; empty while it could, or before the first NewTransport.
  std::string Error();

  // A factory for THTTPFetch on the module beside the running program, opened on first use.
  static TTransportFactory BesideProgram();

 private:
  void Open();

  const std::string FPath;
  const uint32_t FVersion;
  std::once_flag FOpened;
  std::mutex FLock;  // guards FError
  TTransportEntry FEntry = nullptr;
  std::string FError;
};

}  // namespace grendix
