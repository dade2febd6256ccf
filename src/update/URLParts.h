#pragma once

#include <string>
#include <string_view>

namespace grendix {

struct TURLParts {
  std::string Host;
  std::string Path;  // begins with "/", or is the whole text when it holds no "/"
};

// Host and object path of URL. When "http://" occurs anywhere (any case) the first seven
// characters are dropped, whatever they are; the host is the text before the first "/". A port,
// login part or other scheme stays inside the host.
TURLParts SplitURL(std::string_view url);

}  // namespace grendix
