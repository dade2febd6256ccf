/*
 * Allows an object only when its canonical path lies strictly below an absolute known folder other
 * than "/"; otherwise it gives the refusal text.
 */
#include "quarantine/Containment.h"

namespace grendix {

std::string ContainmentRefusal(const std::string& canonical,
                               const std::vector<std::string>& knownFolders) {
  for (const std::string& folder : knownFolders) {
    if (folder.empty() || folder == "/" || folder[0] != '/') continue;
    // The size test demands at least one character after the separator, so the folder itself and
    // "/a/b/" for folder "/a/b" are refused.
    if (canonical.size() > folder.size() + 1 && canonical.compare(0, folder.size(), folder) == 0 &&
        canonical[folder.size()] == '/')
      return std::string();
  }
  return "not below a known folder";
}

}  // namespace grendix
