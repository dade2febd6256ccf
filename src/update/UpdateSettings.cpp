/*
 * Gives the update host and publisher key from environment variables, or from build-time values
 * when a variable is unset or empty.
 */
#include "update/UpdateSettings.h"

#include <cstdlib>

namespace grendix {
namespace {

std::string FromEnvironment(const char* name, const char* builtIn) {
  const char* value = std::getenv(name);
  // An empty setting counts as unset, so the build's value wins.
  return (value && *value) ? std::string(value) : std::string(builtIn);
}

}  // namespace

std::string ConfiguredUpdateHost() {
  return FromEnvironment("GRENDIX_UPDATE_HOST", GRENDIX_DEFAULT_UPDATE_HOST);
}

std::string ConfiguredPublisherKey() {
  return FromEnvironment("GRENDIX_PUBLISHER_KEY", GRENDIX_DEFAULT_PUBLISHER_KEY);
}

}  // namespace grendix
