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

// The user folders of the account NAME whose home is HOME, as they are when nobody changed the
// XDG base folders: ~/.config, ~/.local/share, ~/.cache and the user-dirs.dirs folders. What
// belongs to the machine comes from MACHINE.
class TUserSystemFolders : public SystemFolders {
 public:
  TUserSystemFolders(std::string home, std::string name, SystemFolders& machine);

  std::string WindowsFolder() override { return FMachine.WindowsFolder(); }
  std::string SystemFolder() override { return FMachine.SystemFolder(); }
  std::string TempFolder() override { return FMachine.TempFolder(); }
  std::string SpecialFolder(int csidl) override;
  std::string CurrentUserName() override { return FName; }
  // "Local AppData" of the user is ~/.local/share; the machine's values come from MACHINE; the
  // user's other registry values are not known.
  std::string RegistryString(TRegistryRoot root, const std::string& key,
                             const std::string& valueName) override;

 private:
  std::string UserDir(const char* name, const char* fallback);

  std::string FHome;
  std::string FName;
  SystemFolders& FMachine;
  std::string FUserDirs;  // the text of ~/.config/user-dirs.dirs, read once
  bool FUserDirsRead = false;
};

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
