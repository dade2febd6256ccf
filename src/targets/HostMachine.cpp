/*
 * Presents the running machine as a TMachine. Templates are expanded with the template folders,
 * and every Windows path is anchored at the drive root before TFolderTest or TFolderSnapshot maps
 * it onto disk. The single profile is built on the first Profiles call from the host's user name
 * and HomeFolder, then cached. Folders hands out a non-owning forwarder, so a caller owns its
 * unique_ptr while the machine keeps the folder object. KnownFolders and ProtectedFolders bound
 * what a clean may take.
 */
#include "targets/HostMachine.h"

#include "database/PathTemplate.h"
#include "database/TemplateExpander.h"
#include "platform/FolderSnapshot.h"
#include "platform/FolderTest.h"
#include "platform/HostSystemFolders.h"
#include "quarantine/ProtectedFolders.h"
#include "targets/WindowsPath.h"

#include <algorithm>
#include <exception>

namespace grendix {
namespace {

// The machine's folders handed out without giving them away.
class TBorrowedFolders : public SystemFolders {
 public:
  // Only a reference is held: destroying the wrapper leaves the folder object alive, so the
  // wrapper must not outlive the folders given to THostMachine.
  explicit TBorrowedFolders(SystemFolders& folders) : FFolders(folders) {}
  std::string WindowsFolder() override { return FFolders.WindowsFolder(); }
  std::string SystemFolder() override { return FFolders.SystemFolder(); }
  std::string TempFolder() override { return FFolders.TempFolder(); }
  std::string SpecialFolder(int csidl) override { return FFolders.SpecialFolder(csidl); }
  std::string CurrentUserName() override { return FFolders.CurrentUserName(); }
  std::string RegistryString(TRegistryRoot root, const std::string& key,
                             const std::string& valueName) override {
    return FFolders.RegistryString(root, key, valueName);
  }
  std::vector<std::string> RegistrySubKeys(TRegistryRoot root, const std::string& key) override {
    return FFolders.RegistrySubKeys(root, key);
  }

 private:
  SystemFolders& FFolders;
};

class THostFolderSearch : public TFolderSearch {
 public:
  THostFolderSearch(SystemFolders& folders, const std::string& driveRoot)
      : FExpander(folders), FSnapshot(driveRoot) {}

  // The list and the log show the folder as it is on disk, as a target's are shown: the
  // expanded template mixes separators and is lower case where a look-up failed.
  std::vector<TFolderHit> Find(const std::string& pathTemplate, std::string& shown) override {
    // SHOWN is set before the look-up, so the status bar shows the expansion even when no folder
    // is found.
    shown = FExpander.Expand(pathTemplate);
    std::optional<std::string> path = FSnapshot.Resolve(AnchoredAtDriveRoot(shown));
    if (!path) return {};
    std::string location = *path;
    // At most one hit: Location and Path are both the resolved on-disk path, and Profiles stays
    // empty.
    return {{shown, std::move(location), std::move(*path), {}}};
  }

 private:
  TTemplateExpander FExpander;
  TFolderSnapshot FSnapshot;
};

}  // namespace

std::string AnchoredAtDriveRoot(const std::string& path) {
  // Examples: "C:\Windows" and "\Temp" pass unchanged, while "Users\x" becomes "\Users\x"; an
  // empty path stays empty.
  if (path.empty() || path[0] == '\\' || path[0] == '/' || (path.size() >= 2 && path[1] == ':'))
    return path;
  return "\\" + path;
}

THostMachine::THostMachine(SystemFolders& templateFolders, SystemFolders& hostFolders,
                           std::string driveRoot)
    : FTemplateFolders(templateFolders),
      FHostFolders(hostFolders),
      FDriveRoot(std::move(driveRoot)) {}

const std::vector<TMachineProfile>& THostMachine::Profiles() const {
  // Filled once, on the first call; FProfiles is mutable so that a const call can cache it.
  if (FProfiles.empty()) {
    std::string user;
    // Only a std::exception from the user-name look-up is swallowed, which leaves the name empty
    // instead of ending the scan.
    try {
      user = FHostFolders.CurrentUserName();
    } catch (const std::exception&) {
    }
    const std::string home = HomeFolder();
    // The Sid stays empty, and the home folder serves as both the Windows path and the Linux
    // folder.
    FProfiles.push_back({user, std::string(), home, home});
  }
  return FProfiles;
}

// The profile and view are ignored: every profile and view gets the same template folders.
std::unique_ptr<SystemFolders> THostMachine::Folders(size_t, TRegistryBits) const {
  return std::make_unique<TBorrowedFolders>(FTemplateFolders);
}

std::optional<std::string> THostMachine::Resolve(const std::string& windowsPath) const {
  return TFolderTest(FDriveRoot).Resolve(AnchoredAtDriveRoot(windowsPath));
}

std::unique_ptr<TFolderSearch> THostMachine::NewFolderSearch() {
  return std::make_unique<THostFolderSearch>(FTemplateFolders, FDriveRoot);
}

std::vector<std::string> THostMachine::KnownFolders() {
  // A drive root of its own (--root) holds nothing but what the templates name.
  std::vector<std::string> known;
  if (FDriveRoot != "/")
    if (std::string root = RealPath(FDriveRoot); !root.empty()) known.push_back(root);
  TFolderTest test(FDriveRoot);
  for (std::string_view token : PathTemplateTokens()) {
    if (token == "%%user%%") continue;
    const std::string folder = ExpandPathTemplate(std::string(token), FTemplateFolders);
    if (folder.empty()) continue;
    // A folder counts only if it exists under the drive root and canonicalises to something other
    // than "/", so the filesystem root never becomes a place to take objects from.
    if (std::optional<std::string> onDisk = test.Resolve(AnchoredAtDriveRoot(folder)))
      if (std::string canonical = RealPath(*onDisk); !canonical.empty() && canonical != "/")
        known.push_back(canonical);
  }
  // Sorting lets unique drop the duplicates left when several tokens name the same folder.
  std::sort(known.begin(), known.end());
  known.erase(std::unique(known.begin(), known.end()), known.end());
  return known;
}

std::vector<std::string> THostMachine::ProtectedFolders() {
  std::vector<std::string> folders = grendix::ProtectedFolders(FHostFolders, std::string());
  // A template whose look-up failed names a folder right below the drive root: no toolbar lives
  // there, and taking one would break the drive.
  if (FDriveRoot != "/")
    for (const std::string& name : FolderNames(FDriveRoot))
      folders.push_back(FDriveRoot + "/" + name);
  return folders;
}

}  // namespace grendix
