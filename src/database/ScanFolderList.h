#pragma once

#include "platform/SystemFolders.h"

#include <string>
#include <vector>

namespace grendix {

struct TScanFolder {
  std::string Caption;
  std::string Folder;
};

// The 21 special folders the options window lists, looked up afresh, not lower-cased. A
// look-up that raises passes out.
std::vector<TScanFolder> ScanFolderList(SystemFolders& folders);

}  // namespace grendix
