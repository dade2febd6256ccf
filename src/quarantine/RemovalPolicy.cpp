#include "quarantine/RemovalPolicy.h"

#include "core/Errors.h"
#include "quarantine/Containment.h"
#include "quarantine/ProtectedFolders.h"

namespace grendix {

TRemovalPolicy::TRemovalPolicy(std::vector<std::string> knownFolders,
                               std::vector<std::string> protectedFolders,
                               std::string settingsFolder) {
  for (const std::string& f : knownFolders) FKnown.push_back(CanonicalFolder(f));
  for (const std::string& f : protectedFolders) FProtected.push_back(CanonicalFolder(f));
  FProtected.push_back(CanonicalFolder(settingsFolder));
  FProtected.push_back("/");
}

TRemovalCheck TRemovalPolicy::Check(const std::string& linuxPath) const {
  TRemovalCheck check;
  try {
    check.Canonical = CanonicalObjectPath(linuxPath);
  } catch (const EGrendixError& error) {
    check.Reason = error.what();
    return check;
  }
  check.Reason = ContainmentRefusal(check.Canonical, FKnown);
  if (check.Reason.empty())
    if (std::string hit = ProtectedFolderWithin(check.Canonical, FProtected); !hit.empty())
      check.Reason = "protected folder " + hit;
  check.Allowed = check.Reason.empty();
  return check;
}

}  // namespace grendix
