#pragma once
// One scan of a Windows installation or a Wine prefix: the target read afresh, its folders and
// listings taken once, and each folder listed once however many profiles and lines lead to it.

#include "app/ScanServices.h"
#include "app/ScanTarget.h"
#include "targets/TargetSearch.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace grendix {

class TTargetScan {
 public:
  // Throws EGrendixError when CHOICE names no target of its kind.
  explicit TTargetScan(const TScanTargetChoice& choice);

  const TTarget& Target() const { return *FTarget; }

  // What the log says about the target: "Target: " and its description, then each warning.
  std::vector<std::string> LogLines() const;

  // The folders PATHTEMPLATE names on the target that no earlier call of this scan listed,
  // each at its Linux path.
  TFoundObjects Find(const std::string& pathTemplate);

  // The folders the template tokens stand for on the target, for every profile and view, that
  // exist inside it, in canonical form and without repeats; never the drive root itself. A
  // clean takes objects only from strictly below one of them.
  const std::vector<std::string>& KnownFolders();

 private:
  std::unique_ptr<TTarget> FTarget;
  std::unique_ptr<TTargetSearch> FSearch;
  std::unordered_set<std::string> FListed;
  std::optional<std::vector<std::string>> FKnownFolders;
};

}  // namespace grendix
