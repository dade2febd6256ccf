#pragma once

#include <dirent.h>

#include <memory>
#include <string>

namespace grendix {

// An open folder listing, closed when it goes.
struct TCloseDir {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using TUniqueDir = std::unique_ptr<DIR, TCloseDir>;

// Opens PATH for readdir(); empty when it cannot be listed (errno says why).
inline TUniqueDir OpenDir(const std::string& path) {
  return TUniqueDir(::opendir(path.c_str()));
}

}  // namespace grendix
