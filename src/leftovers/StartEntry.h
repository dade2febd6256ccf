#pragma once
// One entry of a machine that starts a program or points at one: a Run value, a scheduled task,
// a service, an uninstall entry, a shortcut, an autostart file. It names paths; what a clean
// takes for it is its parts.

#include "targets/RegistryEdit.h"

#include <string>
#include <vector>

namespace grendix {

enum TLeftoverPartKind : unsigned char {
  lpHive,  // an entry of an offline hive
  lpWine,  // an entry of a Wine prefix's .reg file
  lpFile,  // a file of its own: a task's XML, a shortcut, an autostart file
};

struct TLeftoverPart {
  TLeftoverPartKind Kind = lpFile;
  std::string File;      // the hive, .reg file or file, on this machine
  TRegistryEntry Entry;  // lpHive, lpWine: counted from the file's root
  std::string Prefix;    // lpWine: the prefix whose wineserver must not run
  std::string Shown;     // for the log: "value BabylonTB of Software\...\Run in NTUSER.DAT of bob"
};

struct TStartEntry {
  std::string What;                   // "Run value BabylonTB of bob"
  std::string Command;                // as stored
  std::vector<std::string> Paths;     // what it names: variables expanded, no quotes or arguments
  bool LinuxPaths = false;            // Paths are the host's own paths, not Windows paths
  std::vector<std::string> Profiles;  // the machine's profile it belongs to (none: the machine's)
  std::vector<TLeftoverPart> Parts;   // taken together by a clean
};

}  // namespace grendix
