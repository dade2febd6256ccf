#pragma once
// What a browser profile has installed, as its own files say: Chromium's Preferences and Secure
// Preferences with each extension's manifest, Firefox's extensions.json.

#include "browsers/BrowserProfile.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace grendix {

struct TInstalledExtension {
  std::string Browser;
  std::string Profile;         // the profile folder's name
  std::string MachineProfile;  // the machine's profile; empty on the host
  std::string Id;
  std::string Name;  // the manifest's, with a __MSG_x__ name looked up; the ID when none is known
  std::string Version;
  bool Enabled = true;
  std::string InstalledFrom;  // "store", "policy", "external", "unpacked" or "other"
  std::string Path;           // its folder (Firefox: its file) on this machine; empty if missing
  // Where an unpacked extension is loaded from when that lies outside the profile's own
  // extensions folder: the user chose to load it from there, so it is shown, never taken.
  std::string LoadedFrom;
  // What its manifest takes over: "home page", "start-up pages", "search engine",
  // "new-tab page", ...
  std::vector<std::string> Overrides;
};

// Which IDs a caller wants in full; the others are left out without their folders or manifests
// being read. Unset: every one.
using TExtensionFilter = std::function<bool(const std::string& id)>;

// The extensions of the Chromium profile PROFILE, in ID order, without the browser's own
// (component) ones. RESOLVE finds an absolute path the profile names (an unpacked extension).
std::vector<TInstalledExtension> ChromiumExtensions(const TBrowserProfile& profile,
                                                    const TPathResolver& resolve,
                                                    std::vector<std::string>& warnings,
                                                    const TExtensionFilter& wanted = {});

// The extensions of the Firefox profile PROFILE, in the file's order, without the browser's own
// (built-in and system) add-ons, themes, dictionaries and language packs.
std::vector<TInstalledExtension> FirefoxExtensions(const TBrowserProfile& profile,
                                                   const TPathResolver& resolve,
                                                   std::vector<std::string>& warnings,
                                                   const TExtensionFilter& wanted = {});

// The name a manifest gives, a "__MSG_key__" name taken from _locales/<default_locale> of
// EXTENSIONFOLDER (the key ignores case), and empty when neither gives one.
std::string ManifestName(const nlohmann::json& manifest, const std::string& extensionFolder,
                         std::vector<std::string>& warnings);

}  // namespace grendix
