#pragma once
// The clean's removal step on a scan target: the found object's Linux path is checked against
// the target's own folders before the object goes to the remover that moves it.

#include "quarantine/ObjectRemover.h"

#include <functional>
#include <string>
#include <vector>

namespace grendix {

class TTargetRemover : public TObjectRemover {
 public:
  // KNOWNFOLDERS gives the canonical folders of the target scanned last (TTargetScan's); INNER
  // takes the objects at their Linux paths and must outlive this remover.
  TTargetRemover(TObjectRemover& inner, std::function<std::vector<std::string>()> knownFolders)
      : FInner(inner), FKnownFolders(std::move(knownFolders)) {}

  // PATH is the object's Linux path as the target scan listed it; an object that does not lie
  // strictly below one of the known folders (through links too) is refused and left alone.
  TRemoveResult Remove(const std::string& path, const std::string& displayName) override;
  void SetProgress(std::function<void(std::uint64_t, std::uint64_t)> progress) override {
    FInner.SetProgress(std::move(progress));
  }

 private:
  TObjectRemover& FInner;
  std::function<std::vector<std::string>()> FKnownFolders;
};

}  // namespace grendix
