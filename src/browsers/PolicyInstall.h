#pragma once
// Extensions a browser installs because the machine says so: managed policies
// (ExtensionInstallForcelist, ExtensionSettings with an installation_mode that installs) and
// external-install files, read from the Linux places of each browser.

#include "browsers/BrowserFolder.h"
#include "platform/SystemFolders.h"

#include <string>
#include <vector>

namespace grendix {

struct TPolicyInstall {
  std::string Browser;
  TBrowserFamily Family = bfChromium;
  std::string File;     // the policy or external-install file on this machine
  std::string Setting;  // "ExtensionInstallForcelist", "ExtensionSettings", "external install"
  std::string Id;
  std::string Mode;  // "force_installed", "normal_installed"; empty for the other settings
};

// Every install the policy and external-install files below ROOT ("/" for the host) name, file
// by file in name order.
std::vector<TPolicyInstall> LinuxPolicyInstalls(const std::string& root,
                                                std::vector<std::string>& warnings);

// Every install the registry policies VALUES reads name: ExtensionInstallForcelist (values "1",
// "2", ... as long as they go on) and ExtensionSettings (a JSON text) below Policies\Google\Chrome,
// Microsoft\Edge, BraveSoftware\Brave, Chromium and Mozilla\Firefox, of ROOT. File is the key
// as "HKLM\..." or "HKCU\...".
std::vector<TPolicyInstall> RegistryPolicyInstalls(SystemFolders& values, TRegistryRoot root,
                                                   std::vector<std::string>& warnings);

}  // namespace grendix
