/*
 * Loads the HTTP client module once, from a fixed absolute path, and asks its exported entry for a
 * client at the program's interface version. NewTransport opens the module through std::call_once,
 * so workers calling at the same time wait for a single Open. A module that cannot be loaded or
 * refuses the version yields TNoTransport, so the transfer fails with status 0 instead of
 * throwing. The reason goes into FError under FLock and is printed once to standard error.
 */
#include "update/TransportModule.h"

#include "platform/ExecutableFolder.h"

#include <dlfcn.h>

#include <cstdio>
#include <utility>

namespace grendix {
namespace {

// Stands in for a client the module could not give: the transfer fails as one without an answer.
class TNoTransport : public THTTPTransport {
 public:
  void Send(const THTTPRequest&, const TFetchLimits&) override {}
  int Status() override { return 0; }
  bool QueryContentLength(std::string&) override { return false; }
  bool Seek(uint32_t) override { return false; }
  bool Read(char*, uint32_t, uint32_t& bytesRead) override {
    bytesRead = 0;
    return false;
  }
};

}  // namespace

TTransportModule::TTransportModule(std::string path, uint32_t version)
    : FPath(std::move(path)), FVersion(version) {}

void TTransportModule::Open() {
  std::string error;
  // An absolute path keeps dlopen from resolving the name through the working directory or a
  // search path.
  if (FPath.empty() || FPath.front() != '/') {
    error = "the download module has no absolute path: \"" + FPath + "\"";
  } else if (void* handle = ::dlopen(FPath.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    auto entry = reinterpret_cast<TTransportEntry>(::dlsym(handle, TransportEntryName));
    if (entry != nullptr) {
      FEntry = entry;
      return;
    }
    // Only this path closes the handle; a usable module stays loaded because its transports may
    // still run.
    error = FPath + " is no download module: it has no " + TransportEntryName;
    ::dlclose(handle);
  } else {
    // dlerror may give null, and then the path stands as the reason.
    const char* reason = ::dlerror();
    error = "cannot load the download module: " + std::string(reason ? reason : FPath);
  }
  std::fprintf(stderr, "grendix: %s; downloads fail\n", error.c_str());
  std::lock_guard<std::mutex> lock(FLock);
  FError = std::move(error);
}

std::unique_ptr<THTTPTransport> TTransportModule::NewTransport() {
  std::call_once(FOpened, [this] { Open(); });
  if (FEntry == nullptr) return std::make_unique<TNoTransport>();
  // The entry gives null when VERSION is not the module's own.
  if (THTTPTransport* transport = FEntry(FVersion))
    return std::unique_ptr<THTTPTransport>(transport);
  std::lock_guard<std::mutex> lock(FLock);
  // Only the first refusal fills FError and prints, so the message appears once.
  if (FError.empty()) {
    FError = FPath + " is a download module of another version of the program";
    std::fprintf(stderr, "grendix: %s; downloads fail\n", FError.c_str());
  }
  return std::make_unique<TNoTransport>();
}

std::string TTransportModule::Error() {
  std::lock_guard<std::mutex> lock(FLock);
  return FError;
}

TTransportFactory TTransportModule::BesideProgram() {
  // Never destroyed, for the same reason the module is never closed.
  static auto* module = new TTransportModule(ExecutableFolder() + TransportModuleName);
  return [] { return module->NewTransport(); };
}

}  // namespace grendix
