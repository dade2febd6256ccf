#pragma once

#include "fs/FolderMover.h"
#include "quarantine/QuarantineRecord.h"
#include "quarantine/QuarantineResult.h"

#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace grendix {

// Takes found objects out of the user's way without ever deleting them, and gives them back.
//
// The quarantine folder holds one folder per object: ID/record (see TQuarantineRecord) and
// ID/object, the object itself as it was moved there. The record is written and flushed before
// the move, so an object is never out of its place without a record of where it belongs.
// Moves never replace anything (TFolderMover), neither in the quarantine nor when restoring.
class TQuarantine {
 public:
  // FOLDER is the quarantine folder, created on first use (see FolderIn). PROTECTEDFOLDERS are
  // canonical folders (ProtectedFolders) that no object may be or contain; the quarantine
  // folder itself is always protected.
  explicit TQuarantine(std::string folder, std::vector<std::string> protectedFolders = {});

  // SETTINGSFOLDER + "Quarantine", whether or not SETTINGSFOLDER ends in "/".
  static std::string FolderIn(const std::string& settingsFolder);

  const std::string& Folder() const { return FFolder; }
  void SetProtectedFolders(std::vector<std::string> protectedFolders);
  // The rename used for every move; tests put EXDEV or EINVAL in its way.
  void SetRenameStep(TRenameStep renameStep) { FMover = TFolderMover(std::move(renameStep)); }
  // The clock that dates records and ids.
  void SetClock(std::function<std::time_t()> clock) { FClock = std::move(clock); }

  // Moves the object PATH (an absolute Linux path of a folder, or of a symbolic link to a
  // folder) into the quarantine. Never throws for a single object's trouble: the result says
  // why it stayed. DISPLAYNAME goes into the record.
  TQuarantineResult Quarantine(const std::string& path, const std::string& displayName);

  // Every object the quarantine holds, oldest first. Folders without a readable record are
  // left out. An absent quarantine folder holds nothing.
  std::vector<TQuarantineRecord> List() const;

  // Moves the object ID back to its original path and drops its record. Refuses, with
  // EGrendixError and a text saying why, an unknown ID, a missing original parent folder and an
  // original path where anything now stands; the object then stays in the quarantine.
  void Restore(const std::string& id);

 private:
  std::string NewIdFolder(std::time_t time, std::string& id) const;
  TQuarantineRecord ReadRecord(const std::string& id) const;

  std::string FFolder;
  std::vector<std::string> FProtected;
  TFolderMover FMover;
  std::function<std::time_t()> FClock;
};

}  // namespace grendix
