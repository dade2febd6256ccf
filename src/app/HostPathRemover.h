#pragma once
// The clean's removal step on the host while found objects are still Windows-style paths: each
// is found on disk again below the drive root and handed on at its Linux path.

#include "quarantine/ObjectRemover.h"

#include <string>

namespace grendix {

class TFolderTest;

class THostPathRemover : public TObjectRemover {
 public:
  // INNER takes the objects at their Linux paths; both must outlive this remover.
  THostPathRemover(const TFolderTest& folderTest, TObjectRemover& inner)
      : FFolderTest(folderTest), FInner(inner) {}

  TRemoveResult Remove(const std::string& path, const std::string& displayName) override;
  void SetProgress(std::function<void(std::uint64_t, std::uint64_t)> progress) override {
    FInner.SetProgress(std::move(progress));
  }

 private:
  const TFolderTest& FFolderTest;
  TObjectRemover& FInner;
};

// PATH as the scan takes it: a path without a drive ("X:") or a leading separator counts from
// the drive root.
std::string AnchoredAtDriveRoot(const std::string& path);

}  // namespace grendix
