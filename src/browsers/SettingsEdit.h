#pragma once
// The browsers' JSON files without one extension: each function gives the new text of the file
// TEXT, or nullopt when TEXT does not name the extension ID (nothing to change). Only the bytes of
// the entries that go change (with the comma beside each); every other byte stays as it was.
// Keys are compared as they decode, escapes and all, and every member with a wanted key goes.
// Throws EGrendixError when TEXT is no JSON object, saying why: damaged, larger than
// MaxJsonBytes or nested deeper than MaxJsonDepth (JsonSpans.h).

#include "browsers/BrowserFolder.h"

#include <optional>
#include <string>
#include <string_view>

namespace grendix {

// A Chromium profile's Preferences or Secure Preferences: extensions.settings.ID and its
// signature protection.macs.extensions.settings.ID.
std::optional<std::string> ChromiumPreferencesWithout(std::string_view text, const std::string& id);

// A Firefox profile's extensions.json: every add-on ID of addons[].
std::optional<std::string> FirefoxAddonsWithout(std::string_view text, const std::string& id);

// A policy file of FAMILY: Chromium's ExtensionInstallForcelist entries "ID" or "ID;url" and
// ExtensionSettings' member ID (a member "ID,other" keeps "other"); Firefox's
// policies.ExtensionSettings the same way, and the entries of policies.Extensions.Install that
// name ID's package.
std::optional<std::string> PolicyWithout(std::string_view text, const std::string& id,
                                         TBrowserFamily family);

// A Chromium external-install file (extensions/ID.json): the whole file installs the
// extension, so what is left is an empty object, which installs nothing; nullopt when it
// installs nothing already, or is damaged. Throws EGrendixError for text beyond the bounds.
std::optional<std::string> ExternalInstallWithout(std::string_view text);

// Whether the external-install file TEXT installs anything: it names a .crx or an update URL.
// False for damaged text and text beyond the bounds.
bool ExternalInstallInstalls(std::string_view text);

}  // namespace grendix
