#pragma once
// The well-known registry values that folder look-ups read, in one table, and the folder values
// that come from more than one platform call, shared by the template expander, the scan-folder
// list and the protected-folder rules.

#include "platform/SystemFolders.h"

#include <string>
#include <string_view>

namespace grendix {

inline constexpr const char* MachineVersionKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
inline constexpr const char* ShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

enum TWellKnownFolder : unsigned char { wkProgramFiles, wkCommonFiles, wkLocalAppData };

struct TWellKnownValue {
  TWellKnownFolder Folder;
  TRegistryRoot Root;
  const char* Key;
  const char* Name;
  // A failed read gives empty text instead of raising (the common files folder is optional).
  bool EmptyOnFailure;
};

inline constexpr TWellKnownValue WellKnownValues[] = {
    {wkProgramFiles, rrLocalMachine, MachineVersionKey, "ProgramFilesDir", false},
    {wkCommonFiles, rrLocalMachine, MachineVersionKey, "CommonFilesDir", true},
    {wkLocalAppData, rrCurrentUser, ShellFoldersKey, "Local AppData", false},
};

// The entry for FOLDER.
const TWellKnownValue& WellKnownValue(TWellKnownFolder folder);
// The entry for the value NAME below ROOT\KEY (names and keys ignore case), else nullptr.
const TWellKnownValue* FindWellKnownValue(TRegistryRoot root, std::string_view key,
                                          std::string_view name);
// Whether a failed read of a value called NAME, below any key, gives empty text.
bool EmptyOnReadFailure(std::string_view name);

// The value of FOLDER through FOLDERS: a read error raises unless the entry gives empty text.
std::string WellKnownFolder(SystemFolders& folders, TWellKnownFolder folder);

// "ProgramFilesDir" of the machine; a read error raises.
std::string ProgramFilesFolder(SystemFolders& folders);
// "Local AppData" of the user; a read error raises.
std::string LocalAppDataFolder(SystemFolders& folders);
// "CommonFilesDir" of the machine; every failure gives empty text.
std::string CommonFilesFolder(SystemFolders& folders);
// The drive part of WINDOWSFOLDER: "C:", or "\\server\share" for a share, else empty.
std::string WindowsDrive(const std::string& windowsFolder);

}  // namespace grendix
