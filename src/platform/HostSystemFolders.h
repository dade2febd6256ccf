#pragma once
// The running machine's folders on Linux. Look-ups without a Linux counterpart (the Windows and
// system folders, favourites, recent, send-to, cookies, history, common desktop) give empty
// text, as a failed look-up does on Windows.

#include "platform/Registry.h"
#include "platform/SystemFolders.h"

#include <sys/types.h>
#include <time.h>
#include <functional>
#include <string>
#include <vector>

namespace grendix {

class THostSystemFolders : public SystemFolders {
 public:
  // READER answers RegistryString; it may raise, as the registry does on a value of the wrong type.
  // READER defaults to the per-user registry stand-in, which answers "ProgramFilesDir" (/opt),
  // "CommonFilesDir" (/usr/share) and "Local AppData" ($XDG_DATA_HOME) itself.
  explicit THostSystemFolders(TRegistryReader reader = TRegistry().StringReader());

  std::string WindowsFolder() override;
  std::string SystemFolder() override;
  std::string TempFolder() override;
  std::string SpecialFolder(int csidl) override;
  std::string CurrentUserName() override;
  std::string RegistryString(TRegistryRoot root, const std::string& key,
                             const std::string& valueName) override;

 private:
  // The XDG user directory NAME (e.g. "DESKTOP"), else HOME/FALLBACK.
  std::string UserDir(const std::string& name, const std::string& fallback);

  TRegistryReader FReader;
  // user-dirs.dirs is read again only when it changed, since a scan asks for it on every line.
  std::string FUserDirsPath;
  std::string FUserDirsText;
  struct timespec FUserDirsTime {};
  ino_t FUserDirsInode = 0;
  off_t FUserDirsSize = 0;
  // Read long enough after its last change that a later change must move its time.
  bool FUserDirsSettled = false;
  uid_t FUserNameUid = static_cast<uid_t>(-1);
  std::string FUserName;
};

// The environment-derived base folders of the XDG base directory rules (unset, empty or relative
// values fall back to the defaults below $HOME).
std::string HomeFolder();
// Every folder that may be the user's home: $HOME and the account's home folder from the user
// database, each when set (both when they differ).
std::vector<std::string> HomeFolders();
std::string XdgConfigHome();
std::string XdgDataHome();
std::string XdgCacheHome();

}  // namespace grendix
