/*
 * Finds start entries that point into folders found earlier in the scan and cleans them. Step 0
 * creates the reader, which opens the registry files, resets the owner cache and reads
 * machine-wide entries. Steps 1 to n read each profile's entries through that reader, so step 0
 * must run first. Match builds the owner list once from the sink's folder objects, and reports
 * every entry whose first existing path lies inside an owner as a "leftover". CleanLeftover takes
 * registry parts before file parts.
 */
#include "scan/Leftovers.h"

#include "core/Errors.h"
#include "core/Path.h"
#include "leftovers/CommandPaths.h"
#include "targets/RegistryEdit.h"
#include "targets/WindowsPath.h"

namespace grendix {

TLeftovers::TLeftovers(TMachine& machine, TAutostartPlaces places)
    : FMachine(machine), FPlaces(std::move(places)) {}

TLeftovers::~TLeftovers() = default;

void TLeftovers::Examine(int step, TFoundSink& sink) {
  std::vector<std::string> warnings;
  std::vector<TStartEntry> entries;
  if (step == 0) {
    sink.Examining("Start entries of the machine");
    // The registry files are opened with the first step, not before the scan.
    FReader = std::make_unique<TStartEntryReader>(FMachine, FPlaces);
    // Reset so that a new scan rebuilds owners from that scan's folders.
    FOwners.reset();
    entries = FReader->MachineEntries(warnings);
  } else {
    const size_t profile = static_cast<size_t>(step - 1);
    sink.Examining("Start entries of " + FMachine.Profiles().at(profile).Name);
    // FReader exists only once step 0 has run; Run's step order guarantees it.
    entries = FReader->ProfileEntries(profile, warnings);
  }
  for (const std::string& warning : warnings) sink.Warning(warning);
  Match(entries, sink);
}

void TLeftovers::Match(const std::vector<TStartEntry>& entries, TFoundSink& sink) {
  if (entries.empty()) return;
  if (!FOwners) {
    // Only folders are owners: a leftover goes with what a clean can take. The kinds before
    // this one are done: this kind adds only leftovers.
    FOwners.emplace();
    // Folders without a path, or whose real path is empty or "/", are skipped. An owner of "/"
    // would contain every path.
    for (const TFoundObject& object : sink.Objects())
      if (object.Kind == "folder" && !object.Path.empty())
        if (std::string real = RealPath(object.Path); !real.empty() && real != "/")
          FOwners->push_back({object.Name, object.Location, object.Path, std::move(real)});
  }
  if (FOwners->empty()) return;
  for (const TStartEntry& entry : entries) {
    const TOwner* owner = nullptr;
    std::string pointsTo;
    // The first path with an existing part decides, and within it the first owner containing that
    // part, in the order the folders were found.
    for (const std::string& path : entry.Paths) {
      std::optional<std::string> existing =
          entry.LinuxPaths ? ExistingLinuxPart(path) : ExistingPart(FMachine, path);
      if (!existing) continue;
      for (const TOwner& candidate : *FOwners)
        if (IsOrInside(*existing, candidate.Real)) {
          owner = &candidate;
          pointsTo = *existing;
          break;
        }
      if (owner) break;
    }
    if (!owner) continue;
    TFoundObject leftover;
    leftover.Kind = "leftover";
    leftover.Name = owner->Name;
    leftover.Signature = entry.What;
    leftover.Expanded = entry.Command;
    leftover.Location = entry.What + ": " + entry.Command;
    // The last part's file serves as the path, or "" when the entry has no parts.
    leftover.Path = entry.Parts.empty() ? std::string() : entry.Parts.back().File;
    leftover.Profiles = entry.Profiles;
    leftover.Details = {"Leftover of: " + owner->Location, "Points into: " + pointsTo};
    for (const TLeftoverPart& part : entry.Parts)
      leftover.Details.push_back("Takes: " + part.Shown);
    leftover.Owner = owner->Path;
    leftover.Parts = entry.Parts;
    sink.Found(std::move(leftover));
  }
}

TRemoveResult CleanLeftover(const TFoundObject& object, TObjectRemover& remover) {
  if (object.Parts.empty()) return {false, "nothing to take"};
  // The registry first: a file taken while its cache keys stay would leave a task Windows calls
  // corrupt, so a refused hive keeps the file too.
  std::vector<const TLeftoverPart*> order;
  // Registry parts come first and file parts after, each group keeping its original order.
  for (const TLeftoverPart& part : object.Parts)
    if (part.Kind != lpFile) order.push_back(&part);
  for (const TLeftoverPart& part : object.Parts)
    if (part.Kind == lpFile) order.push_back(&part);
  for (const TLeftoverPart* part : order) {
    TRemoveResult result;
    const std::string shown = object.Name + ": " + part->Shown;
    switch (part->Kind) {
      case lpHive: {
        const TRegistryEntry entry = part->Entry;
        result = remover.ChangeFile(part->File, shown, [entry](const std::string& content) {
          return HiveWithout(content, entry);
        });
        break;
      }
      case lpWine: {
        // A running wineserver ends the whole clean. Parts already taken stay taken.
        if (std::optional<std::string> busy = WineserverInUse(part->Prefix)) return {false, *busy};
        const TRegistryEntry entry = part->Entry;
        const std::string prefix = part->Prefix;
        result = remover.ChangeFile(part->File, shown, [entry, prefix](const std::string& content) {
          // Asked again right before the change: a program may have started meanwhile.
          if (std::optional<std::string> busy = WineserverInUse(prefix)) throw EGrendixError(*busy);
          return WineRegistryWithout(content, entry);
        });
        break;
      }
      case lpFile:
        result = remover.RemoveFile(part->File, shown);
        break;
    }
    // The refused part's text is put before the remover's reason, so the log names what stayed.
    if (!result.Removed) return {false, part->Shown + ": " + result.Reason};
  }
  return {true, std::string()};
}

}  // namespace grendix
