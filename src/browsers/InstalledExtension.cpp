/*
 * Reads the extensions installed in one profile and describes each as a TInstalledExtension: name,
 * version, enabled state, install source, the browser pages it takes over, and its folder.
 * ChromiumExtensions merges the extension settings of Secure Preferences and Preferences, then
 * reads each manifest from the version folder, falling back to the copy kept in the settings.
 * FirefoxExtensions reads the addons array of extensions.json. Both skip add-ons the browser ships
 * itself and IDs the caller's filter refuses. Written paths go through the caller's resolver and
 * then OwnOrLoadedFrom, which makes a path the extension's object only when it lies inside the
 * profile's extensions folder.
 */
#include "browsers/InstalledExtension.h"

#include "browsers/JsonFile.h"
#include "core/Path.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

namespace grendix {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// A manifest and its messages are small; a bigger one is no extension's.
constexpr size_t MaxManifestBytes = size_t{4} << 20;

// Returns null for a non-object or a missing key, so callers can chain lookups without checking
// types first.
const json* Member(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::string StringMember(const json& object, const char* key) {
  const json* value = Member(object, key);
  // An absent or non-string value gives an empty string, which callers treat as unset.
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  return fs::exists(path, ignored);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// An extension's object is what lies inside its profile's EXTENSIONS folder: a path the profile's
// settings name elsewhere (anyone who can write them can name any path) is only reported.
void OwnOrLoadedFrom(TInstalledExtension& extension, const std::string& path,
                     const std::string& extensions) {
  if (path.empty()) return;
  // Also refuses any path with a "/../" part, so ".../Extensions/../Cache" becomes LoadedFrom, not
  // Path.
  if (StrictlyInside(path, extensions) && path.find("/../") == std::string::npos)
    extension.Path = path;
  else
    extension.LoadedFrom = path;
}

// A path the browser wrote down: Windows ("C:\...", "\\server") or POSIX absolute.
bool IsAbsolute(const std::string& path) {
  // "C:\x" counts by its second character and "\\server\share" by its leading backslash;
  // "abcd/1.0" is relative.
  return path.starts_with("/") || path.starts_with("\\") || (path.size() >= 2 && path[1] == ':');
}

// Chromium's install locations, as Preferences numbers them.
std::string ChromiumInstalledFrom(int location) {
  // Numbers not listed here give "other".
  switch (location) {
    case 1:
      return "store";
    case 2:
    case 3:
    case 6:
      return "external";
    case 4:
    case 8:
      return "unpacked";
    case 7:
    case 9:
      return "policy";
    default:
      return "other";
  }
}

bool IsComponent(int location) {
  // ChromiumExtensions skips these locations entirely.
  return location == 5 || location == 10;
}

bool ChromiumEnabled(const json& entry) {
  // disable_reasons decides when it is a number or an array: 0 or an empty array means enabled,
  // and anything else means disabled. Otherwise state decides, with 1 meaning enabled. With
  // neither, the extension counts as enabled.
  if (const json* reasons = Member(entry, "disable_reasons")) {
    if (reasons->is_number()) return reasons->get<long long>() == 0;
    if (reasons->is_array()) return reasons->empty();
  }
  if (const json* state = Member(entry, "state"); state && state->is_number())
    return state->get<long long>() == 1;
  return true;
}

std::vector<std::string> Overrides(const json& manifest) {
  static const std::map<std::string, std::string> Settings = {{"homepage", "home page"},
                                                              {"startup_pages", "start-up pages"},
                                                              {"search_provider", "search engine"}};
  static const std::map<std::string, std::string> Pages = {
      {"newtab", "new-tab page"}, {"bookmarks", "bookmarks page"}, {"history", "history page"}};
  std::vector<std::string> taken;
  // A std::map iterates in key order, so a manifest overriding everything gives "home page",
  // "search engine", "start-up pages", then "bookmarks page", "history page", "new-tab page".
  if (const json* settings = Member(manifest, "chrome_settings_overrides");
      settings && settings->is_object())
    for (const auto& [key, text] : Settings)
      if (settings->contains(key)) taken.push_back(text);
  if (const json* pages = Member(manifest, "chrome_url_overrides"); pages && pages->is_object())
    for (const auto& [key, text] : Pages)
      if (pages->contains(key)) taken.push_back(text);
  return taken;
}

// The version folder of a store install that has no path in Preferences: the last by name.
std::string NewestVersionFolder(const std::string& idFolder) {
  std::vector<std::string> versions;
  std::error_code error;
  // A missing folder sets the error and the loop runs no times, so the result is empty.
  for (const fs::directory_entry& entry : fs::directory_iterator(idFolder, error))
    if (IsFolder(entry.path().string())) versions.push_back(entry.path().string());
  // Sorts the full paths in plain text order.
  std::sort(versions.begin(), versions.end());
  return versions.empty() ? std::string() : versions.back();
}

}  // namespace

std::string ManifestName(const json& manifest, const std::string& extensionFolder,
                         std::vector<std::string>& warnings) {
  std::string name = StringMember(manifest, "name");
  // Only "__MSG_key__" with a non-empty key is looked up; any other name, empty included, is
  // returned as it stands.
  if (!(name.size() > 8 && name.starts_with("__MSG_") && name.ends_with("__"))) return name;
  // Drops six leading and two trailing characters, so "__MSG_appName__" gives "appname". The match
  // below lowercases both sides.
  const std::string key = Lower(name.substr(6, name.size() - 8));
  std::string locale = StringMember(manifest, "default_locale");
  // A missing locale, or one that could leave _locales, is replaced by "en".
  if (locale.empty() || locale.find('/') != std::string::npos ||
      locale.find("..") != std::string::npos)
    locale = "en";
  const std::optional<json> messages = ReadJsonFile(
      extensionFolder + "/_locales/" + locale + "/messages.json", warnings, MaxManifestBytes);
  if (messages && messages->is_object())
    for (const auto& [messageKey, message] : messages->items())
      if (Lower(messageKey) == key) return StringMember(message, "message");
  // An unresolved name gives an empty string, and callers put the ID in its place.
  return std::string();
}

std::vector<TInstalledExtension> ChromiumExtensions(const TBrowserProfile& profile,
                                                    const TPathResolver& resolve,
                                                    std::vector<std::string>& warnings,
                                                    const TExtensionFilter& wanted) {
  // Secure Preferences first, so that the plain file's values win where both have one.
  std::map<std::string, json> settings;
  // Each file is read through ReadJsonMember for extensions.settings, with the filter passed
  // along. An entry's keys from Preferences overwrite those from Secure Preferences; keys found in
  // only one file are kept.
  for (const char* file : {"Secure Preferences", "Preferences"}) {
    const std::optional<json> preferences =
        ReadJsonMember(profile.Path + "/" + file, {"extensions", "settings"}, warnings, wanted);
    if (!preferences) continue;
    const json* extensions = Member(*preferences, "extensions");
    const json* entries = extensions ? Member(*extensions, "settings") : nullptr;
    if (!entries || !entries->is_object()) continue;
    for (const auto& [id, entry] : entries->items()) {
      if (!entry.is_object()) continue;
      json& merged = settings[id];
      if (!merged.is_object()) merged = json::object();
      merged.update(entry);
    }
  }

  std::vector<TInstalledExtension> extensions;
  for (const auto& [id, entry] : settings) {
    const json* location = Member(entry, "location");
    // An entry without a location counts as 1, a store install.
    const int where = location && location->is_number() ? location->get<int>() : 1;
    if (IsComponent(where)) continue;
    // The ID becomes a folder name below, so empty IDs, IDs with a slash and ".." are skipped.
    if (id.empty() || id.find('/') != std::string::npos || id == "..") continue;
    if (wanted && !wanted(id)) continue;

    TInstalledExtension extension;
    extension.Browser = profile.Browser;
    extension.Profile = profile.Folder;
    extension.MachineProfile = profile.MachineProfile;
    extension.Id = id;
    extension.Enabled = ChromiumEnabled(entry);
    extension.InstalledFrom = ChromiumInstalledFrom(where);

    // The folder whose manifest counts, and the folder the object is.
    std::string versionFolder;
    const std::string written = StringMember(entry, "path");
    const std::string idFolder = profile.Path + "/Extensions/" + id;
    // An absolute path is resolved to this machine. Without a resolver or a result, versionFolder
    // stays empty and OwnOrLoadedFrom sets neither Path nor LoadedFrom.
    if (!written.empty() && IsAbsolute(written)) {
      if (std::optional<std::string> path = resolve ? resolve(written) : std::nullopt)
        versionFolder = *path;
      OwnOrLoadedFrom(extension, versionFolder, profile.Path + "/Extensions");
    } else {
      // A relative path counts from the profile's Extensions folder, and one containing ".." is
      // not used. A missing folder falls back to the newest version folder under the ID's folder.
      if (!written.empty() && written.find("..") == std::string::npos)
        versionFolder = profile.Path + "/Extensions/" + written;
      if (versionFolder.empty() || !IsFolder(versionFolder))
        versionFolder = NewestVersionFolder(idFolder);
      // The object is the ID's whole folder, with all its versions, while only one version's
      // manifest is read.
      if (IsFolder(idFolder)) extension.Path = idFolder;
    }

    json manifest = json::object();
    // The manifest copy kept in the settings is the fallback; a manifest.json that reads as an
    // object replaces it.
    if (const json* kept = Member(entry, "manifest"); kept && kept->is_object()) manifest = *kept;
    if (!versionFolder.empty())
      if (std::optional<json> read =
              ReadJsonFile(versionFolder + "/manifest.json", warnings, MaxManifestBytes);
          read && read->is_object())
        manifest = std::move(*read);
    extension.Name = ManifestName(manifest, versionFolder, warnings);
    if (extension.Name.empty()) extension.Name = id;
    extension.Version = StringMember(manifest, "version");
    extension.Overrides = Overrides(manifest);
    extensions.push_back(std::move(extension));
  }
  return extensions;
}

std::vector<TInstalledExtension> FirefoxExtensions(const TBrowserProfile& profile,
                                                   const TPathResolver& resolve,
                                                   std::vector<std::string>& warnings,
                                                   const TExtensionFilter& wanted) {
  std::vector<TInstalledExtension> extensions;
  const std::optional<json> file = ReadJsonFile(profile.Path + "/extensions.json", warnings);
  if (!file) return extensions;
  const json* addons = Member(*file, "addons");
  if (!addons || !addons->is_array()) return extensions;
  for (const json& addon : *addons) {
    const std::string id = StringMember(addon, "id");
    const std::string type = StringMember(addon, "type");
    const std::string location = StringMember(addon, "location");
    // An empty type counts as an extension; add-ons of any other named type are skipped.
    if (id.empty() || (!type.empty() && type != "extension")) continue;
    if (wanted && !wanted(id)) continue;
    // Built-in and system add-ons under these locations are not reported.
    if (location.starts_with("app-builtin") || location == "app-system-defaults" ||
        location == "app-system-addons")
      continue;

    TInstalledExtension extension;
    extension.Browser = profile.Browser;
    extension.Profile = profile.Folder;
    extension.MachineProfile = profile.MachineProfile;
    extension.Id = id;
    extension.Name = StringMember(addon, "name");
    if (extension.Name.empty())
      if (const json* locale = Member(addon, "defaultLocale"))
        extension.Name = StringMember(*locale, "name");
    if (extension.Name.empty()) extension.Name = id;
    extension.Version = StringMember(addon, "version");
    const json* active = Member(addon, "active");
    // Only an explicit false disables; a missing or non-boolean "active" counts as enabled.
    extension.Enabled = !active || !active->is_boolean() || active->get<bool>();
    const json* foreign = Member(addon, "foreignInstall");
    const bool foreignInstall = foreign && foreign->is_boolean() && foreign->get<bool>();
    // In app-profile, foreignInstall set gives "external", else "store". Other app-system
    // locations and app-global also give "external".
    if (location == "app-profile")
      extension.InstalledFrom = foreignInstall ? "external" : "store";
    else if (location == "app-temporary")
      extension.InstalledFrom = "unpacked";
    else if (location.starts_with("app-system") || location == "app-global")
      extension.InstalledFrom = "external";
    else
      extension.InstalledFrom = "other";

    const std::string written = StringMember(addon, "path");
    // The written path is used only when the resolver gives a path that exists; it then becomes
    // Path or LoadedFrom depending on where it lies.
    if (!written.empty() && resolve)
      if (std::optional<std::string> path = resolve(written); path && Exists(*path))
        OwnOrLoadedFrom(extension, *path, profile.Path + "/extensions");
    // Otherwise the usual places are tried in order, the .xpi file before a folder named after the
    // ID; an ID with a slash is never joined into a path. If neither exists, Path stays empty,
    // though LoadedFrom may be set.
    if (extension.Path.empty() && id.find('/') == std::string::npos) {
      for (const std::string& candidate :
           {profile.Path + "/extensions/" + id + ".xpi", profile.Path + "/extensions/" + id})
        if (Exists(candidate)) {
          extension.Path = candidate;
          break;
        }
    }
    extensions.push_back(std::move(extension));
  }
  return extensions;
}

}  // namespace grendix
