#include "quarantine/QuarantineRemover.h"

#include "platform/FolderTest.h"
#include "quarantine/ProtectedFolders.h"
#include "quarantine/Quarantine.h"

#include <filesystem>

namespace grendix {

TRemoveResult TQuarantineRemover::Remove(const std::string& path, const std::string& displayName) {
  std::optional<std::string> onDisk = FFolderTest.Resolve(path);
  if (!onDisk) return {false, "no longer there"};
  // A template whose folder look-up failed names a folder right below the drive root (on Linux,
  // /boot, /srv and the like): no toolbar lives there, and taking one would break the system.
  if (std::filesystem::path(*onDisk).parent_path() == FFolderTest.DriveRoot())
    return {false, "top-level folder"};
  const std::string settings = FSettingsFolder();
  TQuarantine quarantine(TQuarantine::FolderIn(settings), ProtectedFolders(FHostFolders, settings));
  TQuarantineResult result = quarantine.Quarantine(*onDisk, displayName);
  return {result.Removed, result.Reason};
}

}  // namespace grendix
