#pragma once
// The folder values that come from more than one platform call, shared by the template
// expander and the scan-folder list.

#include "platform/SystemFolders.h"

#include <string>

namespace grendix {

inline constexpr const char* MachineVersionKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
inline constexpr const char* ShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// "ProgramFilesDir" of the machine; a read error raises.
std::string ProgramFilesFolder(SystemFolders& folders);
// "Local AppData" of the user; a read error raises.
std::string LocalAppDataFolder(SystemFolders& folders);
// "CommonFilesDir" of the machine; every failure gives empty text.
std::string CommonFilesFolder(SystemFolders& folders);
// The drive part of WINDOWSFOLDER: "C:", or "\\server\share" for a share, else empty.
std::string WindowsDrive(const std::string& windowsFolder);

}  // namespace grendix
