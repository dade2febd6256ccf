#pragma once
// Browser profiles written into a scratch folder as the browsers write them: Chromium's
// Preferences with extension folders and manifests, Firefox's profiles.ini and extensions.json.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace grendix::test {

inline void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// One extension of a Chromium profile: its Preferences entry and, unless MANIFEST is empty, its
// version folder with that manifest.
struct TChromiumExtension {
  std::string Id;
  std::string Manifest;    // manifest.json; empty: no folder
  std::string Entry = "";  // extra members of the Preferences entry, ",\"state\":0" style
  std::string Version = "1.0_0";
  std::string Messages = "";  // _locales/en/messages.json; empty: none
};

// A Chromium profile at PROFILE with EXTENSIONS in its Preferences.
inline void WriteChromiumProfile(const std::string& profile,
                                 const std::vector<TChromiumExtension>& extensions) {
  std::string settings;
  for (const TChromiumExtension& extension : extensions) {
    if (!settings.empty()) settings += ",";
    settings += "\"" + extension.Id + "\":{\"path\":\"" + extension.Id + "/" + extension.Version +
                "\",\"location\":1" + extension.Entry + "}";
    if (extension.Manifest.empty()) continue;
    const std::string folder = profile + "/Extensions/" + extension.Id + "/" + extension.Version;
    WriteText(folder + "/manifest.json", extension.Manifest);
    if (!extension.Messages.empty())
      WriteText(folder + "/_locales/en/messages.json", extension.Messages);
  }
  WriteText(profile + "/Preferences",
            "{\"browser\":{\"has_seen_welcome_page\":true},\"extensions\":{\"settings\":{" +
                settings + "}}}");
}

// A Firefox folder at FOLDER whose profiles.ini names the relative profile PROFILE, holding an
// extensions.json with ADDONS (JSON objects).
inline std::string WriteFirefoxProfile(const std::string& folder, const std::string& profile,
                                       const std::vector<std::string>& addons) {
  WriteText(folder + "/profiles.ini",
            "[Install4F96D1932A9F858E]\nDefault=" + profile +
                "\n\n[Profile0]\nName=default-release\nIsRelative=1\nPath=" + profile +
                "\nDefault=1\n\n[General]\nStartWithLastProfile=1\nVersion=2\n");
  std::string list;
  for (const std::string& addon : addons) list += (list.empty() ? "" : ",") + addon;
  WriteText(folder + "/" + profile + "/extensions.json",
            "{\"schemaVersion\":36,\"addons\":[" + list + "]}");
  return folder + "/" + profile;
}

}  // namespace grendix::test
