#pragma once
// One profile of one browser: the folder its extensions and settings live in.

#include "browsers/BrowserFolder.h"

#include <string>
#include <vector>

namespace grendix {

struct TBrowserProfile {
  std::string Browser;
  TBrowserFamily Family = bfChromium;
  std::string MachineProfile;  // the machine's profile it belongs to; empty on the host
  std::string Folder;          // the profile folder's name ("Default", "x1y2.default-release")
  std::string Name;            // as the browser shows it
  std::string Path;            // on this machine
  // Where the browser marks that it runs on the profile: Chromium's user-data folder, Firefox's
  // profile folder.
  std::string LockFolder;
  // Why a clean leaves this profile's objects in place, if it does: the profile lies outside its
  // browser's folder (profiles.ini may name any folder), so its files are not the browser's to
  // change here.
  std::string LeftInPlace;
};

// The profiles of the Chromium user-data folder BROWSER: those Local State's profile.info_cache
// names whose folders exist, else the "Default" and "Profile N" folders; a browser that keeps
// its one profile in the user-data folder itself (Opera) gives that folder.
std::vector<TBrowserProfile> ChromiumProfiles(const TBrowserFolder& browser,
                                              std::vector<std::string>& warnings);

// The profiles profiles.ini in BROWSER's folder names whose folders exist; RESOLVE finds an
// absolute path (a relative one counts from the folder).
std::vector<TBrowserProfile> FirefoxProfiles(const TBrowserFolder& browser,
                                             const TPathResolver& resolve,
                                             std::vector<std::string>& warnings);

}  // namespace grendix
