#include "update/URLParts.h"

#include "core/AnsiText.h"

namespace grendix {

TURLParts SplitURL(std::string_view url) {
  std::string rest(url);
  if (AnsiLowerCase(url).find("http://") != std::string::npos) rest.erase(0, 7);
  TURLParts parts;
  size_t slash = rest.find('/');
  if (slash == std::string::npos) {
    parts.Path = rest;
    return parts;
  }
  parts.Host = rest.substr(0, slash);
  parts.Path = rest.substr(slash);
  return parts;
}

}  // namespace grendix
