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
// and a home folder that exists, other than "/"; in file order. A login shell is one SHELLSFILE
// (the format of /etc/shells) lists; without that file, any shell but nologin and false.
std::vector<std::string> LoginHomes(const std::string& passwdFile,
                                    const std::string& shellsFile = "/etc/shells");

// Which homes the host's browsers are looked for in.
struct THomeChoice {
  bool EveryLogin = false;  // also every login's home (when run as root)
  std::string PasswdFile = "/etc/passwd";
  std::string ShellsFile = "/etc/shells";
};

// The choice for this process: every login's home when run as root, else one's own.
THomeChoice HomeChoiceForThisProcess();

// Every browser folder of MACHINE that exists. On the host: in the home of each machine profile
// and, with CHOICE.EveryLogin, of each login; on a target: in each profile's AppData folders.
std::vector<TBrowserFolder> MachineBrowserFolders(const TMachine& machine,
                                                  const THomeChoice& choice);

}  // namespace grendix
