#include "targets/TargetSearch.h"

#include "core/AnsiText.h"
#include "database/PathTemplate.h"

#include <algorithm>
#include <exception>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace grendix {
namespace {

// Inserting VALUE can make no new token and join no text around it into one: it holds a
// character no token name has, and none of the characters that open or close a token.
bool IsPlain(const std::string& value) {
  if (value.find_first_of("%[]") != std::string::npos) return false;
  return std::any_of(value.begin(), value.end(), [](char c) {
    return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
  });
}

}  // namespace

TTargetSearch::TTargetSearch(const TTarget& target)
    : FTarget(target), FSnapshot(target.Resolver().DriveRoot()) {
  FPasses.reserve(target.PassCount() * target.Views().size());
  for (size_t profile = 0; profile < target.PassCount(); ++profile)
    for (TRegistryBits view : target.Views()) {
      TPass pass{profile, target.Folders(profile, view), nullptr};
      pass.Expander = std::make_unique<TTemplateExpander>(*pass.Folders);
      FPasses.push_back(std::move(pass));
    }
  FViews = target.Views().size();
  const size_t steps = PathTemplateTokenCount;
  FSameEverywhere.assign(steps, true);
  FSameInProfile.assign(steps, true);
  FPlain.assign(steps, true);
  for (size_t step = 0; step < steps; ++step) {
    // Each pass's value against the first pass's and its profile's first view's.
    std::string first, profileFirst;
    try {
      for (size_t i = 0; i < FPasses.size(); ++i) {
        std::string value = PathTemplateValue(step, *FPasses[i].Folders);
        FPlain[step] = FPlain[step] && IsPlain(value);
        if (i == 0) first = value;
        FSameEverywhere[step] = FSameEverywhere[step] && value == first;
        if (i % FViews == 0)
          profileFirst = std::move(value);
        else
          FSameInProfile[step] = FSameInProfile[step] && value == profileFirst;
      }
    } catch (const std::exception&) {
      // A failed look-up ends the expansion of every template with a later token.
      FAnyFailed = true;
    }
  }
}

TTargetSearch::TShare TTargetSearch::Share(const std::string& pathTemplate) const {
  // Without either mark a template comes back as it is.
  if (pathTemplate.find("%%") == std::string::npos && pathTemplate.find('[') == std::string::npos)
    return shAll;
  if (FAnyFailed) return shNone;
  const std::string lower = AnsiLowerCase(pathTemplate);
  const auto& tokens = PathTemplateTokens();
  TShare share = shAll;
  for (size_t step = 0; step < tokens.size(); ++step) {
    if (lower.find(tokens[step]) == std::string::npos) continue;
    if (!FPlain[step] || !FSameInProfile[step]) return shNone;
    if (!FSameEverywhere[step]) share = shProfile;
  }
  return share;
}

std::vector<TFolderHit> TTargetSearch::Find(const std::string& pathTemplate, std::string& shown) {
  std::vector<TFolderHit> hits;
  shown.clear();
  // Passes that expand a template alike (all of them for every template but the per-user ones,
  // a profile's views for most of those) form one group, expanded and looked up once. Distinct
  // expansions, hits and their profiles are kept in hash tables, so that the work grows with the
  // profiles, not with their square.
  const TShare share = Share(pathTemplate);
  const size_t group = share == shAll ? FPasses.size() : share == shProfile ? FViews : 1;
  std::unordered_map<std::string, std::string> located;  // an empty text stands for a miss
  located.reserve((FPasses.size() + group - 1) / group);
  std::unordered_map<std::string_view, size_t> hitByPath;
  std::vector<std::unordered_set<std::string_view>> hitProfiles;
  const bool named = !FTarget.MachineOnly();
  for (size_t first = 0; first < FPasses.size(); first += group) {
    std::string expanded = FPasses[first].Expander->Expand(pathTemplate);
    if (first == 0) shown = expanded;
    auto [seen, added] = located.try_emplace(std::move(expanded));
    if (added && FTarget.Resolver().Locate(seen->first, FSnapshot, &seen->second) != lcFolder)
      seen->second.clear();
    const std::string& found = seen->second;
    if (found.empty()) continue;
    auto [hit, isNew] = hitByPath.try_emplace(found, hits.size());
    if (isNew) {
      hits.push_back({seen->first, found, found, {}});
      hitProfiles.emplace_back();
    }
    if (!named) continue;
    const size_t end = std::min(first + group, FPasses.size());
    for (size_t index = first; index < end; ++index) {
      const std::string& name = FTarget.Profiles()[FPasses[index].Profile].Name;
      if (hitProfiles[hit->second].insert(name).second) hits[hit->second].Profiles.push_back(name);
    }
  }
  return hits;
}

}  // namespace grendix
