#pragma once
// What the clean of a found browser extension or policy needs to know besides its path.

#include "browsers/BrowserFolder.h"
#include "targets/Machine.h"

#include <string>

namespace grendix {

struct TBrowserObject {
  std::string Browser;
  TBrowserFamily Family = bfChromium;
  TMachineKind Machine = mkHost;  // which lock says the browser runs
  std::string Id;
  // An extension: the profile folder whose settings name it, and where the browser marks that
  // it runs on that profile (see TBrowserProfile::LockFolder).
  std::string Profile;
  std::string LockFolder;
  // A policy: the setting naming it ("ExtensionInstallForcelist", "ExtensionSettings",
  // "external install"); Registry when it is a registry value, not a file.
  std::string Setting;
  bool Registry = false;
};

}  // namespace grendix
