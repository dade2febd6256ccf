/*
 * Maps Windows folder look-ups onto the Linux user's folders, using the environment, the user
 * database and the XDG rules. The home and XDG base folders are computed afresh on every call.
 * SpecialFolder sends each CSIDL code to an XDG base, a fixed system folder or UserDir. UserDir
 * keeps the text of user-dirs.dirs and reads it again only when the file's path, inode, size or
 * time differ, or when the last read was not settled. CurrentUserName caches the name per
 * effective user id.
 */
#include "platform/HostSystemFolders.h"

#include "core/Errors.h"
#include "core/ReadFile.h"
#include "platform/XdgUserDirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <vector>

namespace grendix {
namespace {

// user-dirs.dirs names a handful of folders.
constexpr size_t MaxUserDirsBytes = size_t{1} << 20;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// The strings in the returned entry point into BUFFER, so the caller owns the buffer and must keep
// it alive while reading them.
std::optional<passwd> EffectiveUser(std::vector<char>& buffer) {
  passwd entry{};
  passwd* found = nullptr;
  // An error from getpwuid_r (for example, a buffer too small for the entry) or a missing entry
  // gives nullopt.
  buffer.assign(16384, '\0');
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
    return std::nullopt;
  return entry;
}

// An XDG base folder: the variable when it holds an absolute path, else HOME/FALLBACK.
std::string XdgBase(const char* variable, const char* fallback) {
  std::string value = Environment(variable);
  // A relative or empty value is ignored: XDG_CONFIG_HOME="cfg" with HOME=/home/u gives
  // /home/u/.config.
  if (!value.empty() && value[0] == '/') return value;
  std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/" + fallback;
}

// BASE/CHILD, or empty text when BASE is unknown.
std::string Below(const std::string& base, const char* child) {
  return base.empty() ? std::string() : base + "/" + child;
}

}  // namespace

std::string HomeFolder() {
  std::string home = Environment("HOME");
  // A non-empty $HOME wins over the user database.
  if (!home.empty()) return home;
  std::vector<char> buffer;
  auto user = EffectiveUser(buffer);
  return user && user->pw_dir ? std::string(user->pw_dir) : std::string();
}

std::vector<std::string> HomeFolders() {
  std::vector<std::string> homes;
  // $HOME comes first, then the database home; an unset or empty one is left out.
  if (std::string home = Environment("HOME"); !home.empty()) homes.push_back(home);
  std::vector<char> buffer;
  if (auto user = EffectiveUser(buffer); user && user->pw_dir && *user->pw_dir)
    homes.push_back(user->pw_dir);
  return homes;
}

std::string XdgConfigHome() {
  return XdgBase("XDG_CONFIG_HOME", ".config");
}
std::string XdgDataHome() {
  return XdgBase("XDG_DATA_HOME", ".local/share");
}
std::string XdgCacheHome() {
  return XdgBase("XDG_CACHE_HOME", ".cache");
}

THostSystemFolders::THostSystemFolders(TRegistryReader reader) : FReader(std::move(reader)) {}

// Neither folder has a Linux counterpart, so both give empty text, as a failed look-up does.
std::string THostSystemFolders::WindowsFolder() {
  return std::string();
}
std::string THostSystemFolders::SystemFolder() {
  return std::string();
}

std::string THostSystemFolders::TempFolder() {
  std::string temp = Environment("TMPDIR");
  if (temp.empty()) temp = "/tmp";
  // Drops one trailing '/': TMPDIR="/var/tmp/" gives "/var/tmp".
  if (temp.back() == '/') temp.pop_back();
  return temp;
}

std::string THostSystemFolders::CurrentUserName() {
  uid_t uid = ::geteuid();
  // FUserNameUid starts at (uid_t)-1, so the first call looks the name up, and a later change of
  // effective user triggers a fresh look-up.
  if (uid != FUserNameUid) {
    std::vector<char> buffer;
    auto user = EffectiveUser(buffer);
    FUserName = user && user->pw_name ? std::string(user->pw_name) : std::string();
    FUserNameUid = uid;
  }
  return FUserName;
}

std::string THostSystemFolders::RegistryString(TRegistryRoot root, const std::string& key,
                                               const std::string& valueName) {
  // An empty reader gives empty text; an exception from the reader passes to the caller.
  return FReader ? FReader(root, key, valueName) : std::string();
}

std::string THostSystemFolders::UserDir(const std::string& name, const std::string& fallback) {
  std::string home = HomeFolder();
  std::string path = Below(XdgConfigHome(), "user-dirs.dirs");
  struct stat info {};
  // With no file, the cached text is cleared so every name takes its fallback, and clearing
  // FUserDirsSettled forces a read once the file appears.
  if (path.empty() || ::stat(path.c_str(), &info) != 0) {
    FUserDirsSettled = false;
    FUserDirsText.clear();
  } else if (!FUserDirsSettled || path != FUserDirsPath || info.st_ino != FUserDirsInode ||
             info.st_size != FUserDirsSize || info.st_mtim.tv_sec != FUserDirsTime.tv_sec ||
             info.st_mtim.tv_nsec != FUserDirsTime.tv_nsec) {
    try {
      FUserDirsText = ReadFile(path, MaxUserDirsBytes);
    } catch (const EGrendixError&) {
      FUserDirsText.clear();  // unreadable: every folder takes its fallback
    }
    FUserDirsPath = path;
    FUserDirsInode = info.st_ino;
    FUserDirsSize = info.st_size;
    FUserDirsTime = info.st_mtim;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Uses the same two-second settling rule as the folder listings: a file read in the same tick
    // as its last change is read again on the next call.
    FUserDirsSettled = now.tv_sec - info.st_mtim.tv_sec >= 2;
  }
  // A folder XdgUserDir finds for NAME in the text wins; otherwise HOME/FALLBACK, or empty text
  // when the home is unknown.
  if (auto dir = XdgUserDir(FUserDirsText, name, home)) return *dir;
  return Below(home, fallback.c_str());
}

std::string THostSystemFolders::SpecialFolder(int csidl) {
  // Codes with no Linux counterpart fall to the default and give empty text.
  switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
      return UserDir("DESKTOP", "Desktop");
    case CSIDL_PERSONAL:
      return UserDir("DOCUMENTS", "Documents");
    case CSIDL_TEMPLATES:
      return UserDir("TEMPLATES", "Templates");
    case CSIDL_STARTUP:
      return Below(XdgConfigHome(), "autostart");
    case CSIDL_STARTMENU:
      return Below(XdgDataHome(), "applications");
    case CSIDL_COMMON_STARTMENU:
    case CSIDL_COMMON_PROGRAMS:
      return "/usr/share/applications";
    case CSIDL_COMMON_STARTUP:
      return "/etc/xdg/autostart";
    case CSIDL_APPDATA:
      return XdgConfigHome();
    case CSIDL_INTERNET_CACHE:
      return XdgCacheHome();
    case CSIDL_COMMON_APPDATA:
      return "/var/lib";
    case CSIDL_PROFILE:
      return HomeFolder();
    default:
      return std::string();
  }
}

}  // namespace grendix
