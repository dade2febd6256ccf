#pragma once
// One database line on a scan target: its template expanded once per profile and registry
// view, and each folder found listed once with the profiles that lead to it.

#include "database/TemplateExpander.h"
#include "platform/FolderSnapshot.h"
#include "targets/Target.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace grendix {

// A search is a snapshot, as a scan is: the folders of every profile and view are taken once,
// and each folder of the target is listed once, the first time a path passes through it. Make
// a new search for every scan.
class TTargetSearch : public TFolderSearch {
 public:
  // TARGET must outlive the search.
  explicit TTargetSearch(const TTarget& target);

  // The folders PATHTEMPLATE names on the target, each listed at its path on this machine;
  // SHOWN gets the template as the first profile and view expand it.
  std::vector<TFolderHit> Find(const std::string& pathTemplate, std::string& shown) override;
  std::vector<TFolderHit> Find(const std::string& pathTemplate) {
    std::string shown;
    return Find(pathTemplate, shown);
  }

 private:
  struct TPass {
    size_t Profile;
    std::unique_ptr<SystemFolders> Folders;
    std::unique_ptr<TTemplateExpander> Expander;
  };

  // Which pass's expansion stands for pass PASS's: a template whose tokens' values agree across
  // passes expands alike in each.
  enum TShare : unsigned char { shNone, shProfile, shAll };
  TShare Share(const std::string& pathTemplate) const;

  const TTarget& FTarget;
  std::vector<TPass> FPasses;
  size_t FViews = 1;
  TFolderSnapshot FSnapshot;
  // By token step: whether every pass's value is the same, whether each profile's views' are,
  // and whether the values are such that replacing them can neither make nor break a token.
  std::vector<bool> FSameEverywhere, FSameInProfile, FPlain;
  bool FAnyFailed = false;
};

}  // namespace grendix
