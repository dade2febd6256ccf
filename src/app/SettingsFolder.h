#pragma once

#include "platform/SystemFolders.h"

#include <string>

namespace grendix {

// The per-user settings folder: the application-data folder (CSIDL_APPDATA) followed by
// "/Morvath/Kestrune Grendix/Settings/", with its trailing separator. Every call creates each
// missing level, one level at a time, so a folder deleted while the program runs comes back at
// its next use. An unknown application-data folder leaves the levels at the root ("/Morvath").
// Throws EInOutError (InOutErrorText of errno) when a level cannot be created.
std::string SettingsFolder(SystemFolders& folders);

}  // namespace grendix
