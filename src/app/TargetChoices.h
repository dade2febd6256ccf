#pragma once
// What the window offers as scan targets: this computer, then the Windows installations and Wine
// prefixes that discovery finds.

#include "app/ScanTarget.h"
#include "targets/TargetDiscovery.h"

#include <optional>
#include <string>
#include <vector>

namespace grendix {

struct TTargetEntry {
  std::string Name;    // "This computer", "Windows installation", "Wine prefix", ...
  std::string Folder;  // the system drive or the prefix; empty for this computer
  std::string Users;   // "ann, bob"; empty when none were found
  TScanTargetChoice Choice;
};

// "This computer" first, "Every user of this computer" next when EVERYUSER holds the login
// accounts (a scan run by root), then FOUND in its order. A target CURRENT names that FOUND lacks
// (a folder given on the command line that is no mount point) follows them, so that it can be shown
// as chosen.
std::vector<TTargetEntry> TargetEntries(
    const std::vector<TFoundTarget>& found, const TScanTargetChoice& current,
    const std::optional<std::vector<std::string>>& everyUser = std::nullopt);

// "This computer", "Every user of this computer", "Windows installation DIR" or
// "Wine prefix PREFIX".
std::string TargetChoiceText(const TScanTargetChoice& choice);

// The entry of ENTRIES that CHOICE names: the same kind and the same folder once links are
// resolved; -1 when none does.
int TargetEntryIndex(const std::vector<TTargetEntry>& entries, const TScanTargetChoice& choice);

}  // namespace grendix
