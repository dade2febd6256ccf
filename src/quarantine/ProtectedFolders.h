#pragma once
// Folders the removal never takes away, whole or as part of something bigger.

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

// PATH with every link resolved (realpath); a path that does not resolve is made absolute and
// cleaned of ".", ".." and repeated or trailing slashes instead.
std::string CanonicalFolder(const std::string& path);

// Where the object PATH itself stands: the canonical form of its parent folder plus its own
// name, so a link is judged as the link, not as its target. PATH must be absolute and must not
// end in "/", "." or "..". Throws EInOutError when the parent cannot be resolved.
std::string CanonicalObjectPath(const std::string& path);

// The first of PROTECTEDFOLDERS that the object at OBJECTPATH (canonical) is or contains;
// empty text when there is none.
std::string ProtectedFolderWithin(const std::string& objectPath,
                                  const std::vector<std::string>& protectedFolders);

}  // namespace grendix
