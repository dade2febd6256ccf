#pragma once
// An HTTP client without a network, for tests of the download component's own rules.

#include "update/HTTPTransport.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace grendix::test {

struct TMemoryAnswer {
  int Status = 200;
  std::optional<std::string> Length;  // the length header's text; none: no header
  std::string Body;
};

// Answers each request with what SERVE gives for it; nothing means no connection. A read gives
// at most one block of the size the worker asks for.
class TMemoryTransport : public THTTPTransport {
 public:
  using TServe = std::function<std::optional<TMemoryAnswer>(const THTTPRequest&)>;
  explicit TMemoryTransport(TServe serve) : FServe(std::move(serve)) {}

  void Send(const THTTPRequest& request, const TFetchLimits&) override {
    FAnswer = FServe(request);
  }
  int Status() override { return FAnswer ? FAnswer->Status : 0; }
  bool QueryContentLength(std::string& value) override {
    if (!FAnswer || !FAnswer->Length || FAnswer->Length->size() >= 64) return false;
    value = *FAnswer->Length;
    return true;
  }
  bool Seek(uint32_t offset) override {
    if (!FAnswer || offset > FAnswer->Body.size()) return false;
    FPosition = offset;
    return true;
  }
  bool Read(char* buffer, uint32_t size, uint32_t& bytesRead) override {
    bytesRead = 0;
    if (!FAnswer) return false;
    size_t n = std::min<size_t>(size, FAnswer->Body.size() - FPosition);
    std::memcpy(buffer, FAnswer->Body.data() + FPosition, n);
    FPosition += n;
    bytesRead = static_cast<uint32_t>(n);
    return true;
  }

 private:
  TServe FServe;
  std::optional<TMemoryAnswer> FAnswer;
  size_t FPosition = 0;
};

inline TTransportFactory MemoryTransports(TMemoryTransport::TServe serve) {
  return [serve] { return std::make_unique<TMemoryTransport>(serve); };
}

}  // namespace grendix::test
