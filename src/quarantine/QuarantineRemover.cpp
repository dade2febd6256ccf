#include "quarantine/QuarantineRemover.h"

#include "core/Errors.h"
#include "platform/FolderTest.h"
#include "quarantine/Containment.h"
#include "quarantine/ProtectedFolders.h"
#include "quarantine/Quarantine.h"

#include <filesystem>

namespace grendix {

std::string AnchoredAtDriveRoot(const std::string& path) {
  if (path.empty() || path[0] == '\\' || path[0] == '/' || (path.size() >= 2 && path[1] == ':'))
    return path;
  return "\\" + path;
}

std::vector<std::string> TQuarantineRemover::KnownFolders() const {
  std::vector<std::string> known;
  if (FFolderTest.DriveRoot() != "/") known.push_back(CanonicalFolder(FFolderTest.DriveRoot()));
  if (FTokenFolders) {
    for (const std::string& folder : FTokenFolders()) {
      if (folder.empty()) continue;
      if (std::optional<std::string> onDisk = FFolderTest.Resolve(AnchoredAtDriveRoot(folder)))
        known.push_back(CanonicalFolder(*onDisk));
    }
  }
  return known;
}

TRemoveResult TQuarantineRemover::Remove(const std::string& path, const std::string& displayName) {
  std::optional<std::string> onDisk = FFolderTest.Resolve(AnchoredAtDriveRoot(path));
  if (!onDisk) return {false, "no longer there"};
  // A template whose folder look-up failed names a folder right below the drive root (on Linux,
  // /boot, /srv and the like): no toolbar lives there, and taking one would break the system.
  if (std::filesystem::path(*onDisk).parent_path() == FFolderTest.DriveRoot())
    return {false, "top-level folder"};
  std::string canonical;
  try {
    canonical = CanonicalObjectPath(*onDisk);
  } catch (const EGrendixError& error) {
    return {false, error.what()};
  }
  if (std::string refusal = ContainmentRefusal(canonical, KnownFolders()); !refusal.empty())
    return {false, refusal};
  const std::string settings = FSettingsFolder();
  TQuarantine quarantine(TQuarantine::FolderIn(settings), ProtectedFolders(FHostFolders, settings));
  quarantine.SetProgress(FProgress);
  TQuarantineResult result = quarantine.Quarantine(canonical, displayName);
  return {result.Removed, result.Reason};
}

}  // namespace grendix
