#pragma once
// Where one browser keeps its users' data on a machine.

#include <functional>
#include <optional>
#include <string>

namespace grendix {

enum TBrowserFamily : unsigned char { bfChromium, bfFirefox };

struct TBrowserFolder {
  std::string Browser;  // "Google Chrome", "Chromium", "Firefox", ...
  TBrowserFamily Family = bfChromium;
  // Chromium family: the user-data folder (with "Local State"); Firefox: the folder holding
  // profiles.ini. On this machine.
  std::string Path;
  std::string MachineProfile;  // the machine's profile it belongs to; empty on the host
};

// Where a path the browser wrote down (absolute, in the machine's own form) is on this machine;
// nullopt: nowhere, or outside the machine.
using TPathResolver = std::function<std::optional<std::string>(const std::string& path)>;

}  // namespace grendix
