#pragma once
// Folders the removal never takes away, whole or as part of something bigger.

#include "core/Path.h"
#include "platform/SystemFolders.h"

#include <string>
#include <vector>

namespace grendix {

// "/", the home folder, every non-empty folder the host's FOLDERS give (Windows, system and
// temporary folder, each special folder the path templates and the scan-folder list use, the
// three registry folders) and SETTINGSFOLDER, each in canonical form (CanonicalFolder), sorted
// and without repeats. A look-up that raises passes its error out: a list with a hole in it
// is never given.
std::vector<std::string> ProtectedFolders(SystemFolders& folders,
                                          const std::string& settingsFolder);

}  // namespace grendix
