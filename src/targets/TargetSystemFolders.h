#pragma once
// The folders of one profile of a scan target seen through one registry view, taken once when
// the target is opened, as Windows paths on the target.

#include "platform/SystemFolders.h"
#include "targets/RegistryView.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace grendix {

// Folders by CSIDL, a few dozen a profile and view: kept in one sorted block, not a node apiece,
// since a target holds them for every profile.
class TCsidlFolders {
 public:
  std::string& operator[](int csidl);
  // Throws std::out_of_range when CSIDL has no folder.
  const std::string& at(int csidl) const;
  const std::string* Find(int csidl) const;

 private:
  std::vector<std::pair<int, std::string>> FFolders;  // by CSIDL
};

struct TTargetFolderValues {
  std::string WindowsFolder;
  std::string SystemFolder;
  std::string TempFolder;
  std::string UserName;
  // "ProgramFilesDir" and "CommonFilesDir" of the view, "Local AppData" of the profile.
  std::string ProgramFiles;
  std::string CommonFiles;
  std::string LocalAppData;
  TCsidlFolders SpecialFolders;
};

class TTargetSystemFolders : public SystemFolders {
 public:
  // Registry look-ups other than the three values above go to MACHINE and USER (either may be
  // null: nothing there). VALUES must outlive the folders; USER is released with them.
  TTargetSystemFolders(const TTargetFolderValues& values,
                       std::shared_ptr<const TRegistryView> machine,
                       std::shared_ptr<const TRegistryView> user);
  ~TTargetSystemFolders() override;
  TTargetSystemFolders(const TTargetSystemFolders&) = delete;
  TTargetSystemFolders& operator=(const TTargetSystemFolders&) = delete;

  std::string WindowsFolder() override { return FValues.WindowsFolder; }
  std::string SystemFolder() override { return FValues.SystemFolder; }
  std::string TempFolder() override { return FValues.TempFolder; }
  std::string SpecialFolder(int csidl) override;
  std::string CurrentUserName() override { return FValues.UserName; }
  std::string RegistryString(TRegistryRoot root, const std::string& key,
                             const std::string& valueName) override;
  std::vector<std::string> RegistrySubKeys(TRegistryRoot root, const std::string& key) override;

  const TTargetFolderValues& Values() const { return FValues; }

 private:
  const TTargetFolderValues& FValues;
  std::shared_ptr<const TRegistryView> FMachine;
  std::shared_ptr<const TRegistryView> FUser;
};

}  // namespace grendix
