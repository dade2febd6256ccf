#include "quarantine/QuarantineRemover.h"

#include "quarantine/Quarantine.h"

namespace grendix {

TRemoveResult TQuarantineRemover::Remove(const std::string& path, const std::string& displayName) {
  TRemovalCheck check = FPolicy.Check(path);
  if (!check.Allowed) return {false, check.Reason};
  TQuarantine quarantine(TQuarantine::FolderIn(FSettingsFolder), FPolicy.ProtectedFolders());
  quarantine.SetProgress(FProgress);
  TQuarantineResult result = quarantine.Quarantine(check.Canonical, displayName);
  return {result.Removed, result.Reason};
}

}  // namespace grendix
