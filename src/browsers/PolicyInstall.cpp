/*
 * Finds extensions that browsers are told to install by machine-wide settings and gives one
 * TPolicyInstall per extension ID, with the file or registry key it came from. Tables pair each
 * browser with a path below a root or a registry key. Linux reading walks managed policy folders,
 * Firefox policy files and external-install folders, while registry reading walks policy keys and
 * external-install keys. AddExtensionSettings and AddInstallEntry serve both readers, so JSON
 * files and registry text yield alike entries. Registry entries also record the value naming the
 * extension and, through MarkListValues, why removing it would take more.
 */
#include "browsers/PolicyInstall.h"

#include "browsers/JsonFile.h"
#include "core/AnsiText.h"

#include <algorithm>
#include <exception>
#include <filesystem>

namespace grendix {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// One place a browser's policy or external install lives; Path is joined to a file-system root or,
// for the registry tables, to a Software key prefix.
struct TPolicyPlace {
  const char* Browser;
  TBrowserFamily Family;
  const char* Path;  // below the root
};

// Every *.json file of these folders is read as a Chromium-family policy; both Chromium folders
// are read, their entries carrying the same browser name.
constexpr TPolicyPlace ManagedFolders[] = {
    {"Google Chrome", bfChromium, "etc/opt/chrome/policies/managed"},
    {"Chromium", bfChromium, "etc/chromium/policies/managed"},
    {"Chromium", bfChromium, "etc/chromium-browser/policies/managed"},
    {"Microsoft Edge", bfChromium, "etc/opt/edge/policies/managed"},
    {"Brave", bfChromium, "etc/brave/policies/managed"},
};

// These name files, not folders; LinuxPolicyFolders reports the parent folder of each.
constexpr TPolicyPlace FirefoxPolicyFiles[] = {
    {"Firefox", bfFirefox, "etc/firefox/policies/policies.json"},
    {"Firefox", bfFirefox, "usr/lib/firefox/distribution/policies.json"},
    {"Firefox", bfFirefox, "usr/lib/firefox-esr/distribution/policies.json"},
};

// Folders of external-install files, one per extension, whose file stem becomes the ID, so
// abc.json gives abc.
constexpr TPolicyPlace ExternalFolders[] = {
    {"Google Chrome", bfChromium, "usr/share/google-chrome/extensions"},
    {"Google Chrome", bfChromium, "opt/google/chrome/extensions"},
    {"Chromium", bfChromium, "usr/share/chromium/extensions"},
};

// The files of FOLDER whose names end in SUFFIX, sorted.
std::vector<std::string> FilesEndingIn(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> files;
  std::error_code error;
  // The error code makes a missing or unreadable folder yield an empty list instead of throwing.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    std::error_code ignored;
    // The length test leaves out a file named just the suffix, which would give an empty name; an
    // is_regular_file error counts the entry as no file.
    if (name.size() > suffix.size() && name.ends_with(suffix) &&
        fs::is_regular_file(entry.path(), ignored))
      files.push_back(entry.path().string());
  }
  // All paths share one folder, so sorting them orders by file name.
  std::sort(files.begin(), files.end());
  return files;
}

// Any other installation_mode string adds nothing.
bool Installs(const std::string& mode) {
  return mode == "force_installed" || mode == "normal_installed";
}

// ExtensionSettings: {"id" or "id1,id2": {"installation_mode": ...}}, "*" being the default.
void AddExtensionSettings(const json& settings, const TPolicyPlace& place, const std::string& file,
                          std::vector<TPolicyInstall>& installs) {
  // A value that is not an object, such as a list or string, yields no installs.
  if (!settings.is_object()) return;
  for (const auto& [key, entry] : settings.items()) {
    // "*" holds defaults, not an ID; entries without a string installation_mode are skipped.
    if (key == "*" || !entry.is_object() || !entry.contains("installation_mode") ||
        !entry["installation_mode"].is_string())
      continue;
    const std::string mode = entry["installation_mode"].get<std::string>();
    if (!Installs(mode)) continue;
    size_t start = 0;
    // Splits the key at commas and skips empty parts: "a,,b" gives "a" and "b"; for "a," start
    // reaches 2, the size, finds no comma, adds nothing and ends.
    while (start <= key.size()) {
      size_t comma = key.find(',', start);
      if (comma == std::string::npos) comma = key.size();
      if (comma > start)
        installs.push_back({place.Browser, place.Family, file, "ExtensionSettings",
                            key.substr(start, comma - start), mode});
      start = comma + 1;
    }
  }
}

// Keys below Software\Policies; Brave's path here differs from its ExternalKeys path,
// BraveSoftware\Brave-Browser.
constexpr TPolicyPlace RegistryPolicyKeys[] = {
    {"Google Chrome", bfChromium, "Google\\Chrome"},
    {"Microsoft Edge", bfChromium, "Microsoft\\Edge"},
    {"Brave", bfChromium, "BraveSoftware\\Brave"},
    {"Chromium", bfChromium, "Chromium"},
    {"Firefox", bfFirefox, "Mozilla\\Firefox"},
};

// The most numbered values of a force-install list read; Chromium numbers them from 1 on.
constexpr int MaxListValues = 1000;

// Where Chromium-family browsers look for external installs in the registry.
constexpr TPolicyPlace ExternalKeys[] = {
    {"Google Chrome", bfChromium, "Google\\Chrome"},
    {"Microsoft Edge", bfChromium, "Microsoft\\Edge"},
    {"Brave", bfChromium, "BraveSoftware\\Brave-Browser"},
    {"Chromium", bfChromium, "Chromium"},
};

// Adds a Firefox install only when the entry's file name yields an ID; Mode and Value stay empty,
// and the registry reader sets Value afterwards.
void AddInstallEntry(const std::string& entry, const std::string& file,
                     std::vector<TPolicyInstall>& installs) {
  if (std::string id = InstallEntryId(entry); !id.empty())
    installs.push_back(
        {"Firefox", bfFirefox, file, "Extensions Install", std::move(id), {}, {}, {}});
}

// The browsers read a numbered list up to its first gap: taking a value out of the middle would
// take the ones after it too.
void MarkListValues(std::vector<TPolicyInstall>& installs, size_t first, int count) {
  // From FIRST on, every entry whose value number is not COUNT, the last of the list, gets a
  // reason: for values 1, 2, 3 only the entry at "3" stays removable. Entries without Value are
  // untouched.
  for (size_t i = first; i < installs.size(); ++i)
    if (installs[i].Value && *installs[i].Value != std::to_string(count))
      installs[i].Unremovable =
          "removing an entry from the middle of a registry list is not "
          "supported yet";
}

}  // namespace

std::string InstallEntryId(std::string_view entry) {
  // Query and fragment are cut first so "dir/abc.xpi?x=1" still ends in ".xpi"; the part after the
  // last slash or backslash then gives "abc". A name of just ".xpi" yields empty.
  entry = entry.substr(0, entry.find_first_of("?#"));
  const size_t slash = entry.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? entry : entry.substr(slash + 1);
  if (name.size() <= 4 || !name.ends_with(".xpi")) return std::string();
  return std::string(name.substr(0, name.size() - 4));
}

std::vector<TPolicyInstall> RegistryExternalInstalls(SystemFolders& values, TRegistryRoot root) {
  std::vector<TPolicyInstall> installs;
  const std::string rootName = root == rrLocalMachine ? "HKLM\\" : "HKCU\\";
  const std::string software = root == rrLocalMachine ? "SOFTWARE\\" : "Software\\";
  // Both the native and the WOW6432Node view are searched, so one extension can appear twice under
  // different File keys.
  for (const char* node : {"", "WOW6432Node\\"})
    for (const TPolicyPlace& place : ExternalKeys) {
      const std::string extensions = software + node + place.Path + "\\Extensions";
      std::vector<std::pair<std::string, std::string>> found;  // ID, key
      try {
        for (const std::string& name : values.RegistrySubKeys(root, extensions)) {
          const std::string key = extensions + "\\" + name;
          try {
            // A subkey counts only with a non-empty update_url or path; a read that throws skips
            // just that subkey.
            if (values.RegistryString(root, key, "update_url").empty() &&
                values.RegistryString(root, key, "path").empty())
              continue;
          } catch (const std::exception&) {
            continue;  // a value that cannot be read installs nothing
          }
          found.emplace_back(AnsiLowerCase(name), key);
        }
      } catch (const std::exception&) {
        // A listing failure skips only this browser in this view.
        continue;  // nor does a key that cannot be listed
      }
      // Pairs sort by lower-cased ID, then by key.
      std::sort(found.begin(), found.end());
      // Value stays nullopt: the whole subkey named in File is the entry.
      for (auto& [id, key] : found)
        installs.push_back({place.Browser,
                            place.Family,
                            rootName + key,
                            "external install",
                            std::move(id),
                            {},
                            std::nullopt,
                            {}});
    }
  return installs;
}

std::vector<TPolicyInstall> RegistryPolicyInstalls(SystemFolders& values, TRegistryRoot root,
                                                   std::vector<std::string>& warnings) {
  std::vector<TPolicyInstall> installs;
  const std::string rootName = root == rrLocalMachine ? "HKLM\\" : "HKCU\\";
  for (const TPolicyPlace& place : RegistryPolicyKeys) {
    const std::string key =
        std::string(root == rrLocalMachine ? "SOFTWARE" : "Software") + "\\Policies\\" + place.Path;
    // An exception anywhere in one browser's key adds a warning and moves on to the next browser;
    // installs already added for it are kept.
    try {
      if (place.Family == bfChromium) {
        const std::string listKey = key + "\\ExtensionInstallForcelist";
        const size_t first = installs.size();
        int number = 1;
        for (; number <= MaxListValues; ++number) {
          const std::string text = values.RegistryString(root, listKey, std::to_string(number));
          // Reading stops at the first empty or unreadable-as-empty value, the gap that ends the
          // list.
          if (text.empty()) break;
          // A value "id;url" gives "id"; one starting with ';' adds nothing but the numbering goes
          // on.
          const std::string id = text.substr(0, text.find(';'));
          if (!id.empty())
            installs.push_back({place.Browser,
                                place.Family,
                                rootName + listKey,
                                "ExtensionInstallForcelist",
                                id,
                                "force_installed",
                                std::to_string(number),
                                {}});
        }
        // number - 1 is the last value read: a break at 4 gives 3, a list with no gap gives
        // MaxListValues.
        MarkListValues(installs, first, number - 1);
      }
      if (place.Family == bfFirefox) {
        const std::string listKey = key + "\\Extensions\\Install";
        const size_t first = installs.size();
        int number = 1;
        for (; number <= MaxListValues; ++number) {
          const std::string entry = values.RegistryString(root, listKey, std::to_string(number));
          if (entry.empty()) break;
          const size_t before = installs.size();
          AddInstallEntry(entry, rootName + listKey, installs);
          // Only an entry this call added gets the number; otherwise back() would be an earlier
          // entry.
          if (installs.size() > before) installs.back().Value = std::to_string(number);
        }
        MarkListValues(installs, first, number - 1);
      }
      const std::string settings = values.RegistryString(root, key, "ExtensionSettings");
      if (settings.empty()) continue;
      // Parsing with exceptions off returns a discarded value for bad JSON, which becomes a
      // warning instead of skipping the whole key.
      const json parsed = json::parse(settings, nullptr, false);
      if (parsed.is_discarded()) {
        warnings.push_back("Skipped " + rootName + key + "\\ExtensionSettings: not valid JSON");
        continue;
      }
      const size_t first = installs.size();
      AddExtensionSettings(parsed, place, rootName + key, installs);
      // The value is one JSON text: it goes whole only when it names this extension alone.
      for (size_t i = first; i < installs.size(); ++i) {
        installs[i].Value = "ExtensionSettings";
        // Removable only when the object has one member whose key is exactly this ID: a lone key
        // "a,b" yields installs a and b, and neither matches, so both are marked.
        if (parsed.size() != 1 || !parsed.contains(installs[i].Id))
          installs[i].Unremovable =
              "the ExtensionSettings value names other extensions too; editing it is not "
              "supported yet";
      }
    } catch (const std::exception& error) {
      warnings.push_back("Skipped " + rootName + key + ": " + error.what());
    }
  }
  return installs;
}

std::vector<std::string> LinuxPolicyFolders(const std::string& root) {
  // Adds a slash only when missing, so "/" stays "/" and paths join as base plus Path.
  const std::string base = root.ends_with('/') ? root : root + "/";
  std::vector<std::string> folders;
  for (const TPolicyPlace& place : ManagedFolders) folders.push_back(base + place.Path);
  for (const TPolicyPlace& place : FirefoxPolicyFiles)
    folders.push_back(base + fs::path(place.Path).parent_path().string());
  for (const TPolicyPlace& place : ExternalFolders) folders.push_back(base + place.Path);
  return folders;
}

std::vector<TPolicyInstall> LinuxPolicyInstalls(const std::string& root,
                                                std::vector<std::string>& warnings) {
  std::vector<TPolicyInstall> installs;
  const std::string base = root.ends_with('/') ? root : root + "/";
  for (const TPolicyPlace& place : ManagedFolders)
    for (const std::string& file : FilesEndingIn(base + place.Path, ".json")) {
      const std::optional<json> policy = ReadJsonFile(file, warnings);
      // A file that cannot be read as a JSON object is skipped; ReadJsonFile is given the warnings
      // list.
      if (!policy || !policy->is_object()) continue;
      if (auto list = policy->find("ExtensionInstallForcelist");
          list != policy->end() && list->is_array())
        for (const json& item : *list) {
          // Non-string elements are skipped; "id;url" gives "id", and an empty ID adds nothing.
          if (!item.is_string()) continue;
          const std::string text = item.get<std::string>();
          const std::string id = text.substr(0, text.find(';'));
          if (!id.empty())
            installs.push_back({place.Browser, place.Family, file, "ExtensionInstallForcelist", id,
                                "force_installed"});
        }
      if (auto settings = policy->find("ExtensionSettings"); settings != policy->end())
        AddExtensionSettings(*settings, place, file, installs);
    }
  for (const TPolicyPlace& place : FirefoxPolicyFiles) {
    const std::string file = base + place.Path;
    const std::optional<json> policy = ReadJsonFile(file, warnings);
    // Firefox policy files hold everything under a top-level "policies" object.
    if (!policy || !policy->is_object() || !policy->contains("policies")) continue;
    const json& policies = (*policy)["policies"];
    if (!policies.is_object()) continue;
    if (policies.contains("ExtensionSettings"))
      AddExtensionSettings(policies["ExtensionSettings"], place, file, installs);
    // Install entries count only when Extensions is an object and Install an array; non-string
    // entries are skipped.
    if (auto extensions = policies.find("Extensions");
        extensions != policies.end() && extensions->is_object())
      if (auto install = extensions->find("Install");
          install != extensions->end() && install->is_array())
        for (const json& entry : *install)
          if (entry.is_string()) AddInstallEntry(entry.get<std::string>(), file, installs);
  }
  for (const TPolicyPlace& place : ExternalFolders)
    for (const std::string& file : FilesEndingIn(base + place.Path, ".json")) {
      // One a clean emptied installs nothing, as the browser sees it too.
      const std::optional<json> entry = ReadJsonFile(file, warnings);
      // A file counts only if it names external_crx or external_update_url, so an emptied object
      // adds nothing.
      if (!entry || !entry->is_object() ||
          !(entry->contains("external_crx") || entry->contains("external_update_url")))
        continue;
      installs.push_back({place.Browser,
                          place.Family,
                          file,
                          "external install",
                          fs::path(file).stem().string(),
                          {}});
    }
  return installs;
}

}  // namespace grendix
