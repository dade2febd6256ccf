/*
 * Runs one scan of a Windows installation or a Wine prefix. The constructor opens the target and
 * its search. Find lists each Linux path at most once across all its calls, through FListed.
 * KnownFolders works out, on its first call, the folders a clean may take objects from, and keeps
 * them.
 */
#include "app/TargetScan.h"

#include "core/Errors.h"
#include "database/PathTemplate.h"
#include "quarantine/ProtectedFolders.h"

#include <algorithm>

namespace grendix {

TTargetScan::TTargetScan(const TScanTargetChoice& choice) : FTarget(OpenScanTarget(choice)) {
  // OpenScanTarget gives null for the host and for every user, which this scan cannot look at.
  if (!FTarget) throw EGrendixError("The host is not a scan target of its own");
  FSearch = std::make_unique<TTargetSearch>(*FTarget);
}

std::vector<std::string> TTargetScan::LogLines() const {
  std::vector<std::string> lines{"Target: " + FTarget->Description()};
  lines.insert(lines.end(), FTarget->Warnings().begin(), FTarget->Warnings().end());
  return lines;
}

TFoundObjects TTargetScan::Find(const std::string& pathTemplate) {
  TFoundObjects found;
  for (TTargetHit& hit : FSearch->Find(pathTemplate, &found.Shown))
    if (FListed.insert(hit.LinuxPath).second)
      found.Objects.push_back({hit.LinuxPath, std::move(hit.Expanded), std::move(hit.Profiles)});
  return found;
}

const std::vector<std::string>& TTargetScan::KnownFolders() {
  if (FKnownFolders) return *FKnownFolders;
  const std::string root = CanonicalFolder(FTarget->Resolver().DriveRoot());
  std::vector<std::string> known;
  const auto& tokens = PathTemplateTokens();
  // Every profile is crossed with every registry view, each giving its own folders for every
  // template token.
  for (size_t profile = 0; profile < FTarget->Profiles().size(); ++profile)
    for (TRegistryBits view : FTarget->Views()) {
      std::unique_ptr<TTargetSystemFolders> folders = FTarget->Folders(profile, view);
      for (size_t step = 0; step < tokens.size(); ++step) {
        // The user's name is no folder; the drive root would let a clean take anything.
        if (tokens[step] == "%%user%%" || tokens[step] == "%%root%%" || tokens[step] == "%%rt%%")
          continue;
        std::optional<std::string> linux =
            FTarget->Resolver().Resolve(PathTemplateValue(step, *folders));
        // A value the resolver cannot map to a Linux path is skipped.
        if (!linux) continue;
        std::string canonical = CanonicalFolder(*linux);
        if (canonical != root) known.push_back(canonical);
      }
    }
  std::sort(known.begin(), known.end());
  // Sorted first, so unique removes every repeat and not just neighbouring ones.
  known.erase(std::unique(known.begin(), known.end()), known.end());
  FKnownFolders = std::move(known);
  return *FKnownFolders;
}

}  // namespace grendix
