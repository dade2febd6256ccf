#pragma once
// What a found program leaves pointing at itself: every start entry of the machine (Run values,
// scheduled tasks, services, uninstall entries, shortcuts, autostart files) whose program or
// path lies inside an object the kinds before this one found. Each is found as a "leftover",
// listed right after its object; a clean takes it with that object.

#include "leftovers/StartEntryReader.h"
#include "scan/ObjectKind.h"
#include "targets/Machine.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace grendix {

class TLeftovers : public TObjectKind {
 public:
  // MACHINE must outlive the kind. One step for the machine's own entries, one per profile.
  explicit TLeftovers(TMachine& machine,
                      TAutostartPlaces places = TAutostartPlaces::FromEnvironment());
  ~TLeftovers() override;

  int StepCount() const override { return static_cast<int>(FMachine.Profiles().size()) + 1; }
  void Examine(int step, TFoundSink& sink) override;

 private:
  // A folder found: what a leftover of it names.
  struct TOwner {
    std::string Name, Location, Path;
    std::string Real;  // Path, canonical
  };

  void Match(const std::vector<TStartEntry>& entries, TFoundSink& sink);

  TMachine& FMachine;
  TAutostartPlaces FPlaces;
  std::unique_ptr<TStartEntryReader> FReader;
  // The folders the kinds before this one found, resolved once a scan when first needed: a
  // target's thousands of profiles would otherwise resolve every one again for each.
  std::optional<std::vector<TOwner>> FOwners;
};

// Takes the leftover OBJECT through REMOVER: its registry entries (a hive only while its
// sequence numbers agree, a prefix's .reg file only while no wineserver runs for it) and then
// its files, stopping at the first part refused.
TRemoveResult CleanLeftover(const TFoundObject& object, TObjectRemover& remover);

}  // namespace grendix
