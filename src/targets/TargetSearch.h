#pragma once
// One database line on a scan target: its template expanded once per profile and registry
// view, and each folder found listed once with the profiles that lead to it.

#include "targets/Target.h"

#include <memory>
#include <string>
#include <vector>

namespace grendix {

struct TTargetHit {
  std::string Expanded;               // as the first profile and view that found it expanded it
  std::string LinuxPath;              // on this machine, in the case it has on disk
  std::vector<std::string> Profiles;  // the names of the profiles that found it, in order
};

class TTargetSearch {
 public:
  // Takes the folders of every profile and view once; TARGET must outlive the search.
  explicit TTargetSearch(const TTarget& target);

  // The folders PATHTEMPLATE names on the target, in the order the profiles and views found them.
  std::vector<TTargetHit> Find(const std::string& pathTemplate);

 private:
  struct TPass {
    size_t Profile;
    std::unique_ptr<TTargetSystemFolders> Folders;
  };

  const TTarget& FTarget;
  std::vector<TPass> FPasses;
};

}  // namespace grendix
