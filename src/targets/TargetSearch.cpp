#include "targets/TargetSearch.h"

#include "core/AnsiText.h"
#include "database/PathTemplate.h"

#include <algorithm>
#include <exception>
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
  for (size_t profile = 0; profile < target.Profiles().size(); ++profile)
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
    std::vector<std::string> values;
    try {
      for (TPass& pass : FPasses) values.push_back(PathTemplateValue(step, *pass.Folders));
    } catch (const std::exception&) {
      // A failed look-up ends the expansion of every template with a later token.
      FAnyFailed = true;
      continue;
    }
    for (size_t i = 0; i < values.size(); ++i) {
      FPlain[step] = FPlain[step] && IsPlain(values[i]);
      FSameEverywhere[step] = FSameEverywhere[step] && values[i] == values[0];
      FSameInProfile[step] = FSameInProfile[step] && values[i] == values[i - i % FViews];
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
  // Most passes expand a template alike (every template but the per-user ones), so each
  // distinct expansion is looked up once; an empty text stands for a miss.
  std::vector<std::pair<std::string, std::string>> located;
  shown.clear();
  const TShare share = Share(pathTemplate);
  std::vector<std::optional<std::string>> expansions(FPasses.size());
  for (size_t index = 0; index < FPasses.size(); ++index) {
    const TPass& pass = FPasses[index];
    const size_t standIn = share == shAll ? 0 : share == shProfile ? index - index % FViews : index;
    if (!expansions[standIn]) expansions[standIn] = FPasses[standIn].Expander->Expand(pathTemplate);
    const std::string& expanded = *expansions[standIn];
    if (index == 0) shown = expanded;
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
                            [&](const TFolderHit& h) { return h.Path == found; });
    if (hit == hits.end()) {
      hits.push_back({expanded, found, found, {name}});
    } else if (std::find(hit->Profiles.begin(), hit->Profiles.end(), name) == hit->Profiles.end()) {
      hit->Profiles.push_back(name);
    }
  }
  return hits;
}

}  // namespace grendix
