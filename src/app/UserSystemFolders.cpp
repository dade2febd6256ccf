/*
 * Answers folder and registry queries for one account from its home folder, and passes what
 * belongs to the machine on to another SystemFolders. The desktop, documents and templates folders
 * come from the account's user-dirs.dirs, read on first need and kept. The other folders are fixed
 * places below home.
 */
#include "app/UserSystemFolders.h"

#include "core/Errors.h"
#include "core/ReadFile.h"
#include "platform/XdgUserDirs.h"

namespace grendix {
namespace {

// The size cap handed to ReadFile for user-dirs.dirs: 1 MiB.
constexpr size_t MaxUserDirsBytes = size_t{1} << 20;

std::string Below(const std::string& base, const char* child) {
  // An empty home gives empty folders rather than "/Desktop" and the like.
  return base.empty() ? std::string() : base + "/" + child;
}

}  // namespace

TUserSystemFolders::TUserSystemFolders(std::string home, std::string name, SystemFolders& machine)
    : FHome(std::move(home)), FName(std::move(name)), FMachine(machine) {}

std::string TUserSystemFolders::UserDir(const char* name, const char* fallback) {
  if (!FUserDirsRead) {
    // Set before reading, so a failed read is not tried again on later calls.
    FUserDirsRead = true;
    try {
      FUserDirs = ReadFile(FHome + "/.config/user-dirs.dirs", MaxUserDirsBytes);
    } catch (const EGrendixError&) {
      FUserDirs.clear();  // none or unreadable: every folder takes its fallback
    }
  }
  // A folder the file names wins; otherwise the fallback below home is used, e.g. "/home/ann" and
  // "Desktop" give "/home/ann/Desktop".
  if (auto dir = XdgUserDir(FUserDirs, name, FHome)) return *dir;
  return Below(FHome, fallback);
}

std::string TUserSystemFolders::SpecialFolder(int csidl) {
  switch (csidl) {
    // Both desktop identifiers share the one folder.
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
      return UserDir("DESKTOP", "Desktop");
    case CSIDL_PERSONAL:
      return UserDir("DOCUMENTS", "Documents");
    case CSIDL_TEMPLATES:
      return UserDir("TEMPLATES", "Templates");
    case CSIDL_STARTUP:
      return Below(FHome, ".config/autostart");
    case CSIDL_STARTMENU:
      return Below(FHome, ".local/share/applications");
    case CSIDL_APPDATA:
      return Below(FHome, ".config");
    case CSIDL_INTERNET_CACHE:
      return Below(FHome, ".cache");
    case CSIDL_PROFILE:
      return FHome;
    default:
      return FMachine.SpecialFolder(csidl);
  }
}

std::string TUserSystemFolders::RegistryString(TRegistryRoot root, const std::string& key,
                                               const std::string& valueName) {
  if (root == rrLocalMachine) return FMachine.RegistryString(root, key, valueName);
  // For any root other than the local machine, this value name gives ~/.local/share whatever KEY
  // is; every other such value is empty.
  if (valueName == "Local AppData") return Below(FHome, ".local/share");
  return std::string();
}

}  // namespace grendix
