#pragma once

#include "platform/SystemFolders.h"

#include <string>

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
  std::vector<std::string> RegistrySubKeys(TRegistryRoot root, const std::string& key) override {
    return root == rrLocalMachine ? FMachine.RegistrySubKeys(root, key)
                                  : std::vector<std::string>();
  }

 private:
  std::string UserDir(const char* name, const char* fallback);

  std::string FHome;
  std::string FName;
  SystemFolders& FMachine;
  std::string FUserDirs;  // the text of ~/.config/user-dirs.dirs, read once
  bool FUserDirsRead = false;
};

}  // namespace grendix
