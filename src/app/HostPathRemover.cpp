#include "app/HostPathRemover.h"

#include "platform/FolderTest.h"

#include <filesystem>

namespace grendix {

std::string AnchoredAtDriveRoot(const std::string& path) {
  if (path.empty() || path[0] == '\\' || path[0] == '/' || (path.size() >= 2 && path[1] == ':'))
    return path;
  return "\\" + path;
}

TRemoveResult THostPathRemover::Remove(const std::string& path, const std::string& displayName) {
  std::optional<std::string> onDisk = FFolderTest.Resolve(AnchoredAtDriveRoot(path));
  if (!onDisk) return {false, "no longer there"};
  // A template whose folder look-up failed names a folder right below the drive root (on Linux,
  // /boot, /srv and the like): no toolbar lives there, and taking one would break the system.
  if (std::filesystem::path(*onDisk).parent_path() == FFolderTest.DriveRoot())
    return {false, "top-level folder"};
  return FInner.Remove(*onDisk, displayName);
}

}  // namespace grendix
