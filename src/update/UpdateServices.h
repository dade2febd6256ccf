#pragma once

#include "update/HTTPTransport.h"

#include <cstdint>
#include <functional>
#include <string>

namespace grendix {

class THandOver;
class TMessageBoxes;
class TShellOpen;

// The largest setup program the update check accepts; a build setting.
inline constexpr uint64_t kMaxSetupSize = GRENDIX_MAX_SETUP_SIZE;
// The largest info text the update check accepts.
inline constexpr uint64_t kMaxInfoTextSize = 1024 * 1024;

// What the update check uses, handed in where the program is wired together.
struct TUpdateServices {
  THandOver* HandOver = nullptr;  // workers reach the main thread through it
  TTransportFactory Transports;   // the HTTP client of each transfer
  TMessageBoxes* Boxes = nullptr;
  TShellOpen* Shell = nullptr;  // starts the setup program
  // The settings folder with a trailing "/", created on demand; may raise.
  std::function<std::string()> SettingsFolder;
  std::string Host;          // the vendor's web server
  std::string PublisherKey;  // base64 Ed25519 key the setup's signature must check out with
  // "HOST:80:ADDRESS:PORT": where to connect instead of the host; empty: the host itself.
  std::string ConnectTo;
};

}  // namespace grendix
