#pragma once
// Finding scan targets for a listing: Windows installations among the mounted filesystems and
// Wine prefixes in the places Wine, Steam and Bottles keep them.

#include "targets/Target.h"

#include <string>
#include <vector>

namespace grendix {

struct TDiscoveryPlaces {
  std::string MountInfo = "/proc/self/mountinfo";
  std::string Home;        // the user's home folder; empty: no prefixes below it
  std::string WinePrefix;  // $WINEPREFIX; empty when unset

  // The running process's: $HOME (or the password entry) and $WINEPREFIX.
  static TDiscoveryPlaces FromEnvironment();
};

struct TFoundTarget {
  TMachineKind Kind = mkWindows;
  std::string Path;
  std::vector<std::string> Users;
};

// Each target once (by its real path), installations first, each kind in the order searched.
std::vector<TFoundTarget> DiscoverTargets(const TDiscoveryPlaces& places);

// "Windows installation /mnt/win (users: ann, bob)", or "... (no users found)".
std::string FoundTargetLine(const TFoundTarget& target);

// The mount points listed in the mountinfo text, with their octal escapes undone, leaving out
// pseudo filesystems that cannot hold an installation.
std::vector<std::string> MountPoints(const std::string& mountInfoText);

}  // namespace grendix
