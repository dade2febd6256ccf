#pragma once
// This computer as root sees it: one profile per login account, each with the folders its home
// gives, so one scan looks at every user's folders. A folder several users lead to is listed
// once; removals and restores pass the folders of every user.

#include "platform/SystemFolders.h"
#include "targets/HostMachine.h"
#include "targets/Machine.h"

#include <memory>
#include <string>
#include <vector>

namespace grendix {

struct TLogin {
  std::string Name;
  std::string Home;
};

// The login accounts of this computer (see LoginHomes), named after their home's owner.
std::vector<TLogin> LoginAccounts(const std::string& passwdFile = "/etc/passwd",
                                  const std::string& shellsFile = "/etc/shells");

class TEveryUserMachine : public TMachine {
 public:
  // The login whose home is RUNNINGHOME keeps the running user's own folders, HOSTFOLDERS; the
  // others get their homes' folders. HOSTFOLDERS must outlive the machine.
  TEveryUserMachine(const std::vector<TLogin>& logins, const std::string& runningHome,
                    SystemFolders& hostFolders, std::string driveRoot);
  ~TEveryUserMachine() override;

  TMachineKind Kind() const override { return mkHost; }
  const std::string& Path() const override { return FDriveRoot; }
  std::string Description() const override { return "every user of this computer"; }
  const std::vector<std::string>& Warnings() const override { return FWarnings; }
  bool Is64Bit() const override { return false; }
  const std::vector<TMachineProfile>& Profiles() const override { return FProfiles; }
  std::vector<TRegistryBits> Views() const override { return {rb32}; }
  std::unique_ptr<SystemFolders> Folders(size_t profile, TRegistryBits view) const override;
  std::optional<std::string> Resolve(const std::string& windowsPath) const override;
  std::unique_ptr<TFolderSearch> NewFolderSearch() override;
  std::vector<std::string> KnownFolders() override;
  std::vector<std::string> ProtectedFolders() override;

 private:
  std::string FDriveRoot;
  std::vector<std::unique_ptr<SystemFolders>> FOwnFolders;  // the other users'
  std::vector<std::unique_ptr<THostMachine>> FUsers;        // one per profile
  std::vector<TMachineProfile> FProfiles;
  const std::vector<std::string> FWarnings;
};

}  // namespace grendix
