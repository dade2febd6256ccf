#pragma once
// The report of one grendix-scan run as JSON: what was scanned, the profiles with the folders
// their tokens stand for, every object listed and, after a clean, what became of it. README
// describes the fields.

#include "app/ScanServices.h"
#include "platform/SystemFolders.h"
#include "quarantine/ObjectRemover.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace grendix {

class TTarget;

// Where a Windows path of the scanned machine is on this one; nullopt: nowhere (or not followed).
using TFolderLocator = std::function<std::optional<std::string>(const std::string& windowsPath)>;

class TScanReport {
 public:
  void SetProgram(const std::string& name, const std::string& version);
  // FILE is empty when no database was loaded.
  void SetDatabase(const std::string& version, const std::string& file, int lines);
  // The host: one profile, the running user's, with FOLDERS located by LOCATE.
  void SetHost(const std::string& driveRoot, SystemFolders& folders, const TFolderLocator& locate);
  void SetTarget(const TTarget& target);

  // An object the scan listed; REALPATH is where it is on this machine.
  void AddObject(const std::string& displayName, const std::string& pathTemplate,
                 const TFoundObject& object, const std::string& realPath);
  // What the clean did with the object listed at LOCATION.
  void SetOutcome(const std::string& location, const TRemoveResult& result);

  nlohmann::ordered_json Json() const;
  // The JSON text, indented, with a line end; bytes that are not UTF-8 become U+FFFD.
  std::string Text() const;
  // To FILE, written atomically, or to STANDARDOUTPUT when FILE is "-".
  void Write(const std::string& file, std::FILE* standardOutput) const;

 private:
  struct TObject {
    std::string Location;
    nlohmann::ordered_json Json;
  };

  nlohmann::ordered_json FProgram = nlohmann::ordered_json::object();
  nlohmann::ordered_json FDatabase = nlohmann::ordered_json::object();
  nlohmann::ordered_json FTarget = nlohmann::ordered_json::object();
  nlohmann::ordered_json FProfiles = nlohmann::ordered_json::array();
  std::vector<TObject> FObjects;
};

// The folder each path-template token stands for in FOLDERS, by the token's name without its
// brackets or percent signs ("appdatafolder"): {"value": as the look-up gives it, "path": where
// LOCATE finds it, or null}. A look-up that fails gives {"error": its text}.
nlohmann::ordered_json TokenFoldersJson(SystemFolders& folders, const TFolderLocator& locate);

}  // namespace grendix
