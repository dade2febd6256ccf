#pragma once
// Settings of the update check, fixed at build time and open to an override from the
// environment for tests and deployments.

#include <string>

namespace grendix {

// The vendor's web server: GRENDIX_UPDATE_HOST when set and not empty, else the build's value
// (by default a name under ".invalid", which never resolves).
std::string ConfiguredUpdateHost();

// The publisher's Ed25519 public key, base64: GRENDIX_PUBLISHER_KEY when set and not empty,
// else the build's value.
std::string ConfiguredPublisherKey();

}  // namespace grendix
