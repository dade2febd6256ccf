// The download module's entry: the libcurl client, for a program of the same interface.

#include "update/CurlTransport.h"

#include <type_traits>

static_assert(std::is_same_v<decltype(&GrendixNewTransport), grendix::TTransportEntry>);

extern "C" __attribute__((visibility("default"))) grendix::THTTPTransport* GrendixNewTransport(
    uint32_t version) {
  if (version != grendix::TransportInterfaceVersion) return nullptr;
  return new grendix::TCurlTransport();
}
