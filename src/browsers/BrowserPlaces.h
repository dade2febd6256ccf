#pragma once
// The browsers' user-data folders of a machine. The host: each home's native, Snap and Flatpak
// folders; a Windows installation or Wine prefix: each profile's Local and Roaming AppData.

#include "browsers/BrowserFolder.h"
#include "targets/Machine.h"

#include <string>
#include <vector>

namespace grendix {

// The browser folders below the Linux home HOME that exist.
std::vector<TBrowserFolder> HomeBrowserFolders(const std::string& home);

// The homes of the accounts in PASSWDFILE (the format of /etc/passwd) that have a login shell
// (not nologin or false) and a home folder that exists, other than "/"; in file order.
std::vector<std::string> LoginHomes(const std::string& passwdFile);

// Which homes the host's browsers are looked for in.
struct THomeChoice {
  bool EveryLogin = false;  // also every login's home (when run as root)
  std::string PasswdFile = "/etc/passwd";
};

// The choice for this process: every login's home when run as root, else one's own.
THomeChoice HomeChoiceForThisProcess();

// Every browser folder of MACHINE that exists. On the host: in the home of each machine profile
// and, with CHOICE.EveryLogin, of each login; on a target: in each profile's AppData folders.
std::vector<TBrowserFolder> MachineBrowserFolders(const TMachine& machine,
                                                  const THomeChoice& choice);

}  // namespace grendix
