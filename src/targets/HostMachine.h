#pragma once
// The running machine as a scan sees it: one profile (the running user), one view, templates
// expanded with the host's folders (or fixed values) and drive letters mapped to a drive root.

#include "targets/Machine.h"

#include <string>
#include <vector>

namespace grendix {

class THostMachine : public TMachine {
 public:
  // TEMPLATEFOLDERS expand the templates; HOSTFOLDERS are the machine's own, for the user and the
  // protected folders (the same object unless fixed values stand in). DRIVEROOT is where "X:" and
  // a leading separator point. Both folder objects must outlive the machine.
  THostMachine(SystemFolders& templateFolders, SystemFolders& hostFolders, std::string driveRoot);

  TMachineKind Kind() const override { return mkHost; }
  const std::string& Path() const override { return FDriveRoot; }
  std::string Description() const override { return std::string(); }
  const std::vector<std::string>& Warnings() const override { return FWarnings; }
  bool Is64Bit() const override { return false; }
  const std::vector<TMachineProfile>& Profiles() const override;
  std::vector<TRegistryBits> Views() const override { return {rb32}; }
  std::unique_ptr<SystemFolders> Folders(size_t profile, TRegistryBits view) const override;
  std::optional<std::string> Resolve(const std::string& windowsPath) const override;
  std::unique_ptr<TFolderSearch> NewFolderSearch() override;
  std::vector<std::string> KnownFolders() override;
  std::vector<std::string> ProtectedFolders() override;

 private:
  SystemFolders& FTemplateFolders;
  SystemFolders& FHostFolders;
  std::string FDriveRoot;
  mutable std::vector<TMachineProfile> FProfiles;
  const std::vector<std::string> FWarnings;
};

// PATH as the scan takes it: a path without a drive ("X:") or a leading separator counts from
// the drive root, never from the working folder.
std::string AnchoredAtDriveRoot(const std::string& path);

}  // namespace grendix
