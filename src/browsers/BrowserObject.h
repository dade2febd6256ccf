#pragma once
// What the clean of a found browser extension or policy needs to know besides its path.

#include "browsers/BrowserFolder.h"
#include "targets/Machine.h"

#include <optional>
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
  // A registry entry: the file holding it on this machine (a hive, or a Wine prefix's system.reg
  // or user.reg; empty when none was found), its key from that file's root, the value naming the
  // extension (unset: the key is the entry), and why it cannot be taken out alone, if so.
  std::string RegistryFile;
  std::string RegistryKey;
  std::optional<std::string> RegistryValue;
  std::string Unremovable;
};

}  // namespace grendix
