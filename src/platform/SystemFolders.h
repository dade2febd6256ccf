#pragma once
// The platform look-ups that path templates and the scan-folder list stand on. Every look-up
// gives empty text when it fails; RegistryString alone may raise (see there).

#include <string>
#include <vector>

namespace grendix {

enum TRegistryRoot : unsigned char { rrCurrentUser, rrLocalMachine };

// Shell folder numbers used by templates and the scan-folder list.
enum TCsidl : int {
  CSIDL_DESKTOP = 0,
  CSIDL_PERSONAL = 5,
  CSIDL_FAVORITES = 6,
  CSIDL_STARTUP = 7,
  CSIDL_RECENT = 8,
  CSIDL_SENDTO = 9,
  CSIDL_STARTMENU = 11,
  CSIDL_DESKTOPDIRECTORY = 16,
  CSIDL_TEMPLATES = 21,
  CSIDL_COMMON_STARTMENU = 22,
  CSIDL_COMMON_PROGRAMS = 23,
  CSIDL_COMMON_STARTUP = 24,
  CSIDL_COMMON_DESKTOPDIRECTORY = 25,
  CSIDL_APPDATA = 26,
  CSIDL_INTERNET_CACHE = 32,
  CSIDL_COOKIES = 33,
  CSIDL_HISTORY = 34,
  CSIDL_COMMON_APPDATA = 35,
  CSIDL_PROFILE = 40,
};

class SystemFolders {
 public:
  virtual ~SystemFolders() = default;

  virtual std::string WindowsFolder() = 0;
  virtual std::string SystemFolder() = 0;
  // The temporary folder without a trailing separator.
  virtual std::string TempFolder() = 0;
  virtual std::string SpecialFolder(int csidl) = 0;
  virtual std::string CurrentUserName() = 0;
  // A string value below ROOT\KEY; empty when the key or value is missing. A read error other
  // than a missing value may raise (ExpandPathTemplate then stops where it stands).
  virtual std::string RegistryString(TRegistryRoot root, const std::string& key,
                                     const std::string& valueName) = 0;
  // The names of ROOT\KEY's subkeys as stored; empty when the key is missing or there is no
  // registry to list. May raise as RegistryString does.
  virtual std::vector<std::string> RegistrySubKeys(TRegistryRoot, const std::string&) { return {}; }
};

}  // namespace grendix
