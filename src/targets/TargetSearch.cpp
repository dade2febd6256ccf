#include "targets/TargetSearch.h"

#include <algorithm>
#include <utility>

namespace grendix {

TTargetSearch::TTargetSearch(const TTarget& target)
    : FTarget(target), FSnapshot(target.Resolver().DriveRoot()) {
  for (size_t profile = 0; profile < target.Profiles().size(); ++profile)
    for (TRegistryBits view : target.Views()) {
      TPass pass{profile, target.Folders(profile, view), nullptr};
      pass.Expander = std::make_unique<TTemplateExpander>(*pass.Folders);
      FPasses.push_back(std::move(pass));
    }
}

std::vector<TTargetHit> TTargetSearch::Find(const std::string& pathTemplate,
                                            std::string* firstExpanded) {
  std::vector<TTargetHit> hits;
  // Most passes expand a template alike (every template but the per-user ones), so each
  // distinct expansion is looked up once; an empty text stands for a miss.
  std::vector<std::pair<std::string, std::string>> located;
  if (firstExpanded) firstExpanded->clear();
  for (TPass& pass : FPasses) {
    std::string expanded = pass.Expander->Expand(pathTemplate);
    if (firstExpanded && &pass == &FPasses.front()) *firstExpanded = expanded;
    auto seen = std::find_if(located.begin(), located.end(),
                             [&](const auto& entry) { return entry.first == expanded; });
    if (seen == located.end()) {
      std::string linux;
      if (FTarget.Resolver().Locate(expanded, FSnapshot, &linux) != lcFolder) linux.clear();
      located.emplace_back(expanded, std::move(linux));
      seen = located.end() - 1;
    }
    const std::string& found = seen->second;
    if (found.empty()) continue;
    const std::string& name = FTarget.Profiles()[pass.Profile].Name;
    auto hit = std::find_if(hits.begin(), hits.end(),
                            [&](const TTargetHit& h) { return h.LinuxPath == found; });
    if (hit == hits.end()) {
      hits.push_back({expanded, found, {name}});
    } else if (std::find(hit->Profiles.begin(), hit->Profiles.end(), name) == hit->Profiles.end()) {
      hit->Profiles.push_back(name);
    }
  }
  return hits;
}

}  // namespace grendix
