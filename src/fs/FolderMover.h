#pragma once

#include "core/Errors.h"

#include <functional>
#include <string>

namespace grendix {

// One rename of FROM to TO that never replaces anything at TO: 0 on success, else the errno
// value (EEXIST when something stands at TO, EXDEV across file systems).
using TRenameStep = std::function<int(const std::string& from, const std::string& to)>;

// renameat2 with RENAME_NOREPLACE.
int RenameNoReplace(const std::string& from, const std::string& to);

// The object was copied completely and checked, but its original could be removed only in
// part; both places now hold (some of) it.
class EPartlyMoved : public EGrendixError {
 public:
  using EGrendixError::EGrendixError;
};

// Moves an object (a folder, a symbolic link, a file) to a place where nothing stands, without
// ever replacing anything and without losing anything on the way.
class TFolderMover {
 public:
  explicit TFolderMover(TRenameStep renameStep = RenameNoReplace);

  // Moves FROM to TO with one rename. Where the file system refuses the no-replace flag, a
  // placeholder stands in for it (see the .cpp). Across file systems the object is copied
  // (CopyTree), the copy checked (VerifyTree) and only then the original removed (RemoveTree,
  // on the original's device); a failed copy or check removes the copy and keeps the original.
  // Throws EGrendixError with a short reason, the object then still at FROM; or EPartlyMoved.
  void Move(const std::string& from, const std::string& to) const;

 private:
  void CopyAcross(const std::string& from, const std::string& to) const;

  TRenameStep FRenameStep;
};

}  // namespace grendix
