#pragma once

#include "core/UniqueFd.h"

#include <optional>
#include <string>

namespace grendix {

// Folders below one root found in a single call however deep they lie, without going through any
// link: where that succeeds, the folder's canonical path is the root's followed by the names,
// with no readlink per component as realpath needs. Where a link lies on the way, or the kernel
// lacks openat2, nothing is said and the caller takes the slow way.
class TLinkFreeLookup {
 public:
  explicit TLinkFreeLookup(const std::string& root);

  // The canonical path of the folder ROOT/RELATIVE (names joined by "/", none "." or ".."), when
  // it is one and no link lies on the way from ROOT; nullopt otherwise.
  std::optional<std::string> RealPath(const std::string& relative) const;

 private:
  std::string FRealRoot;
  TUniqueFd FRoot;
};

}  // namespace grendix
