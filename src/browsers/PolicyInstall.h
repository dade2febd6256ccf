#pragma once
// Extensions a browser installs because the machine says so: managed policies
// (ExtensionInstallForcelist, ExtensionSettings with an installation_mode that installs) and
// external-install files, read from the Linux places of each browser.

#include "browsers/BrowserFolder.h"
#include "platform/SystemFolders.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grendix {

struct TPolicyInstall {
  std::string Browser;
  TBrowserFamily Family = bfChromium;
  std::string File;  // the policy or external-install file on this machine
  // "ExtensionInstallForcelist", "ExtensionSettings", "Extensions Install" (Firefox),
  // "external install"
  std::string Setting;
  std::string Id;
  std::string Mode;  // "force_installed", "normal_installed"; empty for the other settings
  // A registry entry: the value naming the extension (unset: the whole key File names is the
  // entry), and why taking that value out would take more than this extension, if it would.
  std::optional<std::string> Value;
  std::string Unremovable;
};

// The folders below ROOT that hold the policy and external-install files LinuxPolicyInstalls
// reads: the only files outside the homes that a clean of the host changes.
std::vector<std::string> LinuxPolicyFolders(const std::string& root);

// Every install the policy and external-install files below ROOT ("/" for the host) name, file
// by file in name order.
std::vector<TPolicyInstall> LinuxPolicyInstalls(const std::string& root,
                                                std::vector<std::string>& warnings);

// The Firefox add-on ID an Extensions Install entry (the URL or path of an .xpi package) names
// by its file name, "<id>.xpi"; empty when it names none. The package itself, which holds the
// real ID, is not opened.
std::string InstallEntryId(std::string_view entry);

// Every install the registry policies VALUES reads name: ExtensionInstallForcelist (values "1",
// "2", ... as long as they go on) and ExtensionSettings (a JSON text) below Policies\Google\Chrome,
// Microsoft\Edge, BraveSoftware\Brave, Chromium and Mozilla\Firefox, and Firefox's
// Extensions\Install (values "1", "2", ...), of ROOT. File is the key as "HKLM\..." or "HKCU\...".
std::vector<TPolicyInstall> RegistryPolicyInstalls(SystemFolders& values, TRegistryRoot root,
                                                   std::vector<std::string>& warnings);

// The external installs of the registry VALUES reads: each key
// Software\[WOW6432Node\]<vendor>\<browser>\Extensions\<id> of ROOT with an update_url or a
// path value, by ID in ASCII lower case.
std::vector<TPolicyInstall> RegistryExternalInstalls(SystemFolders& values, TRegistryRoot root);

}  // namespace grendix
