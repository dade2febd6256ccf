/*
 * Lists the profiles of one browser's user-data folder and builds a TBrowserProfile for each
 * through Profile, which picks the lock folder and marks profiles lying outside the user-data
 * folder. ChromiumProfiles tries Local State's profile.info_cache first, then the "Default" and
 * "Profile N" folders, then the user-data folder itself when it holds Preferences. FirefoxProfiles
 * parses profiles.ini into sections and keeps each profile section whose folder exists, resolving
 * absolute paths through the caller's resolver. An unreadable profiles.ini becomes a warning and
 * gives no profiles.
 */
#include "browsers/BrowserProfile.h"

#include "browsers/JsonFile.h"
#include "core/Path.h"
#include "core/ReadFile.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <sstream>

namespace grendix {
namespace {

namespace fs = std::filesystem;

bool IsFile(const std::string& path) {
  std::error_code ignored;
  return fs::is_regular_file(path, ignored);
}

TBrowserProfile Profile(const TBrowserFolder& browser, std::string folder, std::string name,
                        std::string path) {
  // Firefox locks each profile folder, while the Chromium family locks the whole user-data folder,
  // so all Chromium profiles of one folder share one lock.
  std::string lock = browser.Family == bfFirefox ? path : browser.Path;
  TBrowserProfile profile{browser.Browser,   browser.Family,  browser.MachineProfile,
                          std::move(folder), std::move(name), std::move(path),
                          std::move(lock)};
  // profiles.ini may name any folder, and a profile folder may be a link: what lies elsewhere is
  // not the browser's to clean here.
  std::error_code failed;
  const fs::path real = fs::canonical(profile.Path, failed);
  // If the first canonical call fails, failed stays set and the profile is left in place; the
  // user-data folder is canonicalised only after a success. Both sides are canonical, so a link
  // inside that points elsewhere is caught.
  const fs::path home = failed ? fs::path() : fs::canonical(browser.Path, failed);
  if (failed || !IsOrInside(real.string(), home.string()))
    profile.LeftInPlace = "the profile lies outside " + browser.Path;
  return profile;
}

// "Profile 2" sorts after "Profile 10" as text; the number puts it right.
bool ProfileFolderBefore(const std::string& a, const std::string& b) {
  auto number = [](const std::string& name) {
    // Skips the eight characters of "Profile ", so "Profile 10" gives 10. "Default" gives -1 and
    // sorts first.
    return name == "Default" ? -1 : std::atoi(name.c_str() + 8);
  };
  return number(a) < number(b);
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

std::vector<TBrowserProfile> ChromiumProfiles(const TBrowserFolder& browser,
                                              std::vector<std::string>& warnings) {
  std::vector<TBrowserProfile> profiles;
  if (std::optional<nlohmann::json> state = ReadJsonFile(browser.Path + "/Local State", warnings)) {
    const nlohmann::json* cache = nullptr;
    if (state->is_object() && state->contains("profile") && (*state)["profile"].is_object() &&
        (*state)["profile"].contains("info_cache"))
      cache = &(*state)["profile"]["info_cache"];
    if (cache && cache->is_object())
      for (const auto& [folder, info] : cache->items()) {
        // Keys come from the file. A key that is empty, holds a slash or is ".." could point
        // outside the user-data folder, so it is skipped.
        if (folder.empty() || folder.find('/') != std::string::npos || folder == "..") continue;
        const std::string path = browser.Path + "/" + folder;
        if (!IsFolder(path)) continue;
        std::string name = folder;
        // A missing or non-string name falls back to the folder name.
        if (info.is_object() && info.contains("name") && info["name"].is_string())
          name = info["name"].get<std::string>();
        profiles.push_back(Profile(browser, folder, std::move(name), path));
      }
  }
  // Also reached when Local State exists but names no folder that exists.
  if (profiles.empty()) {
    std::vector<std::string> folders;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(browser.Path, error)) {
      const std::string name = entry.path().filename().string();
      // "Profile " alone (length 8) is refused; something must follow it.
      if ((name == "Default" || (name.starts_with("Profile ") && name.size() > 8)) &&
          IsFolder(entry.path().string()))
        folders.push_back(name);
    }
    std::sort(folders.begin(), folders.end(), ProfileFolderBefore);
    for (const std::string& folder : folders)
      profiles.push_back(Profile(browser, folder, folder, browser.Path + "/" + folder));
  }
  // Last fallback: a Preferences file directly in the user-data folder makes that folder the one
  // profile, named after its last path part.
  if (profiles.empty() && IsFile(browser.Path + "/Preferences"))
    profiles.push_back(Profile(browser, fs::path(browser.Path).filename().string(),
                               fs::path(browser.Path).filename().string(), browser.Path));
  return profiles;
}

std::vector<TBrowserProfile> FirefoxProfiles(const TBrowserFolder& browser,
                                             const TPathResolver& resolve,
                                             std::vector<std::string>& warnings) {
  std::vector<TBrowserProfile> profiles;
  const std::string ini = browser.Path + "/profiles.ini";
  if (!IsFile(ini)) return profiles;
  std::string text;
  try {
    text = ReadFile(ini, MaxBrowserFileBytes);
  } catch (const std::exception& error) {
    warnings.push_back("Skipped " + ini + ": " + error.what());
    return profiles;
  }
  struct TSection {
    std::string Name, Path;
    bool Relative = true, IsProfile = false;
  };
  std::vector<TSection> sections;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    line = Trimmed(line);
    if (line.starts_with("[")) {
      sections.push_back({});
      // Every bracketed header opens a section, so keys after "[General]" do not land in the
      // previous profile. Only sections whose header starts with "[Profile" are used later.
      sections.back().IsProfile = line.starts_with("[Profile");
      continue;
    }
    const size_t equals = line.find('=');
    // Keys before the first header and lines without "=" are ignored. A repeated key overwrites
    // the earlier value.
    if (sections.empty() || equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    if (key == "Name") sections.back().Name = value;
    if (key == "Path") sections.back().Path = value;
    // A path is relative unless IsRelative is exactly "0".
    if (key == "IsRelative") sections.back().Relative = value != "0";
  }
  for (const TSection& section : sections) {
    if (!section.IsProfile || section.Path.empty()) continue;
    std::optional<std::string> path;
    if (section.Relative) {
      std::string relative = section.Path;
      // Backslashes become slashes. Any ".." anywhere then rejects the path, as in
      // "Profiles/../x".
      std::replace(relative.begin(), relative.end(), '\\', '/');
      if (relative.find("..") != std::string::npos) continue;
      path = browser.Path + "/" + relative;
    } else if (resolve) {
      path = resolve(section.Path);
    }
    if (!path || !IsFolder(*path)) continue;
    profiles.push_back(
        Profile(browser, fs::path(*path).filename().string(),
                section.Name.empty() ? fs::path(*path).filename().string() : section.Name, *path));
  }
  return profiles;
}

}  // namespace grendix
