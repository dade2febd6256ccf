#pragma once
// The report of one grendix-scan run as JSON: what was scanned, the profiles with the folders
// their tokens stand for, every object listed and, after a clean, what became of it. README
// describes the fields.

#include "browsers/InstalledExtension.h"
#include "platform/SystemFolders.h"
#include "scan/FoundObject.h"
#include "targets/Machine.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace grendix {

// Where a Windows path of the scanned machine is on this one; nullopt: nowhere (or not followed).
using TFolderLocator = std::function<std::optional<std::string>(const std::string& windowsPath)>;

class TScanReport {
 public:
  void SetProgram(const std::string& name, const std::string& version);
  // When the scan started, "YYYY-MM-DDTHH:MM:SSZ" (UTC).
  void SetStarted(const std::string& started);
  // FILE is empty when no database was loaded.
  void SetDatabase(const std::string& version, const std::string& file, int lines);
  // The machine scanned, its profiles and the folders their tokens stand for.
  void SetMachine(const TMachine& machine);
  // The objects the scan listed, with what a clean did with each.
  void SetObjects(const std::vector<TFoundObject>& objects);
  // Every extension of every browser profile, listed or not.
  void SetExtensions(const std::vector<TInstalledExtension>& extensions);

  nlohmann::ordered_json Json() const;
  // The JSON text, indented, with a line end; bytes that are not UTF-8 become U+FFFD.
  std::string Text() const;
  // To FILE, written atomically, or to STANDARDOUTPUT when FILE is "-".
  void Write(const std::string& file, std::FILE* standardOutput) const;

 private:
  nlohmann::ordered_json FProgram = nlohmann::ordered_json::object();
  nlohmann::ordered_json FStarted = nullptr;
  nlohmann::ordered_json FDatabase = nlohmann::ordered_json::object();
  nlohmann::ordered_json FTarget = nlohmann::ordered_json::object();
  nlohmann::ordered_json FProfiles = nlohmann::ordered_json::array();
  nlohmann::ordered_json FObjects = nlohmann::ordered_json::array();
  nlohmann::ordered_json FExtensions = nlohmann::ordered_json::array();
};

// The folder each path-template token stands for in FOLDERS, by the token's name without its
// brackets or percent signs ("appdatafolder"): {"value": as the look-up gives it, "path": where
// LOCATE finds it, or null}. A look-up that fails gives {"error": its text}.
nlohmann::ordered_json TokenFoldersJson(SystemFolders& folders, const TFolderLocator& locate);

}  // namespace grendix
