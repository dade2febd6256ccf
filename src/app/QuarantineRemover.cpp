/*
 * Quarantines one found object for a clean: the path is resolved on disk first, then a quarantine
 * in the settings folder, keeping clear of the protected folders, takes it, and its Removed and
 * Reason become the result.
 */
#include "app/QuarantineRemover.h"

#include "app/ProtectedFolders.h"
#include "app/Quarantine.h"
#include "platform/FolderTest.h"

namespace grendix {

TRemoveResult TQuarantineRemover::Remove(const std::string& path, const std::string& displayName) {
  std::optional<std::string> onDisk = FFolderTest.Resolve(path);
  // Nothing is quarantined for an object that no longer resolves.
  if (!onDisk) return {false, "no longer there"};
  const std::string settings = FSettingsFolder();
  TQuarantine quarantine(TQuarantine::FolderIn(settings), ProtectedFolders(FHostFolders, settings));
  TQuarantineResult result = quarantine.Quarantine(*onDisk, displayName);
  return {result.Removed, result.Reason};
}

}  // namespace grendix
