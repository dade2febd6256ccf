#pragma once
// Windows installations and Wine prefixes made inside a scratch folder.

#include "support/TempFolder.h"
#include "targets/HiveBuilder.h"

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace grendix::test {

inline constexpr const char* CurrentVersionKey = "Microsoft\\Windows\\CurrentVersion";
inline constexpr const char* ProfileListKey = "Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
inline constexpr const char* UserShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

class TTargetTree {
 public:
  const std::string& Path() const { return FRoot.Path(); }
  std::string operator/(const std::string& relative) const { return FRoot / relative; }

  void Folders(std::initializer_list<std::string> relative) const {
    for (const std::string& dir : relative) std::filesystem::create_directories(FRoot / dir);
  }
  void Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(FRoot / relative).parent_path());
    FRoot.Write(relative, bytes);
  }

  // A SOFTWARE hive with a system root, program files values (also the 32-bit ones when
  // WOW64) and a profile list of PROFILES (SID, ProfileImagePath), plus what EXTRA adds.
  void Software(bool wow64, const std::vector<std::pair<std::string, std::string>>& profiles,
                const std::function<void(THiveBuilder&)>& extra = {}) const {
    Folders({"Windows/System32/config"});
    THiveBuilder hive(FRoot / "Windows/System32/config/SOFTWARE");
    hive.SetString("Microsoft\\Windows NT\\CurrentVersion", "SystemRoot", "C:\\Windows");
    hive.SetString(CurrentVersionKey, "ProgramFilesDir", "C:\\Program Files");
    hive.SetString(CurrentVersionKey, "CommonFilesDir", "C:\\Program Files\\Common Files");
    if (wow64) {
      hive.SetString(CurrentVersionKey, "ProgramFilesDir (x86)", "C:\\Program Files (x86)");
      hive.SetString("Wow6432Node\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                     "C:\\Program Files (x86)");
      hive.SetString("Wow6432Node\\Microsoft\\Windows\\CurrentVersion", "CommonFilesDir",
                     "C:\\Program Files (x86)\\Common Files");
    }
    hive.SetString(ProfileListKey, "ProfilesDirectory", "%SystemDrive%\\Users", true);
    hive.SetString(ProfileListKey, "ProgramData", "%SystemDrive%\\ProgramData", true);
    hive.SetString(ProfileListKey, "Public", "%SystemDrive%\\Users\\Public", true);
    hive.SetString(ProfileListKey + std::string("\\S-1-5-18"), "ProfileImagePath",
                   "%systemroot%\\system32\\config\\systemprofile", true);
    for (const auto& [sid, image] : profiles)
      hive.SetString(ProfileListKey + std::string("\\") + sid, "ProfileImagePath", image, true);
    if (extra) extra(hive);
    hive.Commit();
  }

  // An NTUSER.DAT in the profile folder RELATIVE with the usual expandable shell folders.
  void NtUser(const std::string& relative,
              const std::function<void(THiveBuilder&)>& extra = {}) const {
    Folders({relative});
    THiveBuilder hive(FRoot / (relative + "/NTUSER.DAT"));
    hive.SetString(UserShellFolders, "AppData", "%USERPROFILE%\\AppData\\Roaming", true);
    hive.SetString(UserShellFolders, "Local AppData", "%USERPROFILE%\\AppData\\Local", true);
    hive.SetString(UserShellFolders, "Personal", "%USERPROFILE%\\Documents", true);
    hive.SetString("Environment", "TEMP", "%USERPROFILE%\\AppData\\Local\\Temp", true);
    if (extra) extra(hive);
    hive.Commit();
  }

  // A Wine prefix's system.reg with one profile, C:\users\USER, then the text EXTRA (more
  // keys, in the .reg format), and an empty user.reg.
  void WineRegistry(const std::string& user, const std::string& extra = "") const {
    Write("system.reg",
          "WINE REGISTRY Version 2\n\n#arch=win32\n\n"
          "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\ProfileList\\\\"
          "S-1-5-21-0-0-0-1000] 1797176843\n"
          "\"ProfileImagePath\"=\"C:\\\\users\\\\" +
              user + "\"\n\n" + extra);
    Write("user.reg", "WINE REGISTRY Version 2\n");
  }

 private:
  TTempFolder FRoot;
};

}  // namespace grendix::test
