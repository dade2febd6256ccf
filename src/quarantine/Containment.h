#pragma once
// The rule every removal passes first: an object goes only from strictly below a folder that a
// path-template token stands for. Reasoning about particular escapes (a "..", a linked
// component, a relative template) is not needed: each of them lands outside and fails.

#include <string>
#include <vector>

namespace grendix {

// Why the object at CANONICAL (CanonicalObjectPath) may not be removed, or empty text. It must
// lie strictly below one of KNOWNFOLDERS (canonical); "/" is never one: below it lies the whole
// system.
std::string ContainmentRefusal(const std::string& canonical,
                               const std::vector<std::string>& knownFolders);

}  // namespace grendix
