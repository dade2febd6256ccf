#include "targets/TargetSearch.h"

#include "database/PathTemplate.h"

#include <algorithm>

namespace grendix {

TTargetSearch::TTargetSearch(const TTarget& target) : FTarget(target) {
  for (size_t profile = 0; profile < target.Profiles().size(); ++profile)
    for (TRegistryBits view : target.Views())
      FPasses.push_back({profile, target.Folders(profile, view)});
}

std::vector<TTargetHit> TTargetSearch::Find(const std::string& pathTemplate) {
  std::vector<TTargetHit> hits;
  for (TPass& pass : FPasses) {
    std::string expanded = ExpandPathTemplate(pathTemplate, *pass.Folders);
    std::optional<std::string> found = FTarget.Resolver().Resolve(expanded);
    if (!found) continue;
    const std::string& name = FTarget.Profiles()[pass.Profile].Name;
    auto hit = std::find_if(hits.begin(), hits.end(),
                            [&](const TTargetHit& h) { return h.LinuxPath == *found; });
    if (hit == hits.end()) {
      hits.push_back({expanded, *found, {name}});
    } else if (std::find(hit->Profiles.begin(), hit->Profiles.end(), name) == hit->Profiles.end()) {
      hit->Profiles.push_back(name);
    }
  }
  return hits;
}

}  // namespace grendix
