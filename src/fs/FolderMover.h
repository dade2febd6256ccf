#pragma once

#include "core/Errors.h"
#include "fs/TreeWalk.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace grendix {

// One rename, relative to folders opened before: FROMNAME below FROMDIR to TONAME below TODIR.
// FROM and TO name the same places for messages (and tests).
struct TRenameAt {
  int FromDir = -1;
  std::string FromName;
  int ToDir = -1;
  std::string ToName;
  std::string From;
  std::string To;
};

// One rename that never replaces anything at TO: 0 on success, else the errno value (EEXIST
// when something stands at TO, EXDEV across file systems).
using TRenameStep = std::function<int(const TRenameAt& rename)>;

// renameat2 with RENAME_NOREPLACE.
int RenameNoReplace(const TRenameAt& rename);

// The steps of one move, in the order they run. A copy (where no rename is possible) stages
// the object under a private name beside it, copies and checks it into TO + ".partial",
// commits that copy to TO and then releases from the staging folder only what was copied.
enum class TMoveStep { Rename, Stage, Copy, Commit, Release };

std::string MoveStepName(TMoveStep step);
std::optional<TMoveStep> MoveStepFromName(const std::string& name);

// Every path of a plan is absolute and canonical: the folders FROM and TO lie in are opened
// from "/" without going through any link (a folder swapped for a link after the checks is not
// entered), and every step works relative to those two descriptors.
struct TMovePlan {
  std::string From;      // the object: a folder, a symbolic link or a file
  std::string To;        // where it goes; nothing may stand there
  std::string Staging;   // a free name beside FROM (in the same folder), for a copy
  std::string Manifest;  // where a copy lists what it copied before the commit; empty: nowhere
  // The folders FROM and TO lie in, as they were checked: when given, the move goes through
  // these folders or not at all.
  std::optional<TFolderIdentity> FromFolder;
  std::optional<TFolderIdentity> ToFolder;
};

struct TMoveCallbacks {
  // Told before each step starts; what it records must be on disk when it returns.
  std::function<void(TMoveStep)> Journal;
  // Told before each entry is copied or released, and before the steps in between. An
  // EGrendixError from it fails the move as any failure does; anything else passes straight
  // through with nothing undone, as a kill would leave it (tests use both).
  std::function<void(const std::string& point)> Point;
  // Bytes copied so far of TOTAL.
  std::function<void(std::uint64_t done, std::uint64_t total)> Progress;
};

struct TMoveResult {
  bool Copied = false;
  // Entries found in the staging folder that were not copied (created or changed meanwhile);
  // they were put back at FROM.
  std::size_t LeftInPlace = 0;
  // Entries copied that could not be removed from the staging folder; put back at FROM too.
  std::size_t NotRemovable = 0;
};

// The move failed and its undoing failed too: the object is (partly) in the plan's staging
// folder; the journal's step still says what to finish. Nothing was removed.
class EMoveStuck : public EGrendixError {
 public:
  using EGrendixError::EGrendixError;
};

// Moves an object to a place where nothing stands, without ever replacing anything and without
// losing anything on the way.
class TFolderMover {
 public:
  explicit TFolderMover(TRenameStep renameStep = RenameNoReplace);

  // Moves PLAN.From to PLAN.To with one rename (a placeholder stands in where the file system
  // refuses the no-replace flag, see the .cpp); across file systems by a copy as described at
  // TMoveStep. Throws EGrendixError with a short reason when the object is still (again) at
  // FROM, or EMoveStuck.
  TMoveResult Move(const TMovePlan& plan, const TMoveCallbacks& callbacks = {}) const;
  // The same, with the staging name beside FROM and the manifest kept in memory only.
  TMoveResult Move(const std::string& from, const std::string& to) const;

  // Ends a move that was cut off after the journal had said STEP: rolls a rename, stage or
  // copy back (the object wholly at FROM again, partial copies removed) and finishes a commit or
  // release (the object wholly at TO). Sets DONE to say which. Throws EGrendixError when it
  // cannot; then it may be run again.
  TMoveResult Recover(const TMovePlan& plan, TMoveStep step, bool& done,
                      const TMoveCallbacks& callbacks = {}) const;

 private:
  TRenameStep FRenameStep;
};

// The name of the partial copy of TO.
std::string PartialName(const std::string& to);

}  // namespace grendix
