#pragma once

#include <string>
#include <vector>

namespace grendix {

struct TRemovalCheck {
  bool Allowed = false;
  std::string Canonical;
  std::string Reason;
};

class TRemovalPolicy {
 public:
  TRemovalPolicy(std::vector<std::string> knownFolders, std::vector<std::string> protectedFolders,
                 std::string settingsFolder);
  TRemovalCheck Check(const std::string& linuxPath) const;
  const std::vector<std::string>& KnownFolders() const { return FKnown; }
  const std::vector<std::string>& ProtectedFolders() const { return FProtected; }

 private:
  std::vector<std::string> FKnown, FProtected;
};

}  // namespace grendix
