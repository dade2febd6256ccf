#pragma once

#include "fs/FolderMover.h"
#include "quarantine/ObjectRemover.h"
#include "quarantine/QuarantineRecord.h"
#include "quarantine/QuarantineResult.h"
#include "quarantine/RemovalPolicy.h"

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace grendix {

// Takes found objects out of the user's way without ever deleting them, and gives them back.
//
// The quarantine folder (in the settings folder) is the index: one folder per object, ID/record
// (see TQuarantineRecord, also the object's journal). An object on the settings folder's file
// system lies beside its record as ID/object; one on another file system lies at the top of
// that file system, in .grendix-quarantine-UID/ID/object, so that taking it is a rename. Only
// where no such folder can be had is the object copied (see TFolderMover) into ID/object.
// Every operation holds a lock on the quarantine folder and first ends what a kill interrupted
// (Recover); .pending/ID marks each entry that is not complete, so that this reads only those.
// Moves never replace anything, neither in the quarantine nor when restoring. A record is trusted
// only when its object lies beside it or in a quarantine folder of ours at the top of a file
// system, in a folder named after the entry: any other is reported by Recover, left out of List,
// refused by Restore and Delete, and never acted on.
class TQuarantine {
 public:
  // FOLDER is the quarantine folder, created on first use (see FolderIn), normally in POLICY's
  // settings folder. Every object taken and every place an object goes back to passes POLICY.
  TQuarantine(std::string folder, TRemovalPolicy policy);
  // Without a policy nothing is taken or restored: listing and deleting need none.
  explicit TQuarantine(std::string folder);

  // SETTINGSFOLDER + "Quarantine", whether or not SETTINGSFOLDER ends in "/".
  static std::string FolderIn(const std::string& settingsFolder);
  // The name of the quarantine folder at the top of another file system, for the user UID.
  static std::string FileSystemFolderName(uid_t uid);

  const std::string& Folder() const { return FFolder; }
  // The rename used to take an object; tests put EXDEV or EINVAL in its way.
  void SetRenameStep(TRenameStep renameStep) { FMover = TFolderMover(std::move(renameStep)); }
  // The clock that dates records and ids.
  void SetClock(std::function<std::time_t()> clock) { FClock = std::move(clock); }
  // Told before every change on disk (journal writes, renames, each entry copied or released);
  // tests make it fail (EGrendixError) or stop everything where it stands (anything else).
  void SetStepHook(std::function<void(const std::string& point)> hook) { FHook = std::move(hook); }
  // Bytes copied so far of the total, while an object has to be copied.
  void SetProgress(std::function<void(std::uint64_t, std::uint64_t)> progress) {
    FProgress = std::move(progress);
  }

  // Ends every entry a kill interrupted: an object half taken goes back or on into the
  // quarantine, one half restored goes back into it, a deletion is finished, partial copies and
  // staging folders go. Gives one text per entry it could not bring to an end.
  std::vector<std::string> Recover();

  // Moves the object PATH (an absolute Linux path of a folder, or of a symbolic link to a
  // folder) into the quarantine. Never throws for a single object's trouble: the result says
  // why it stayed. DISPLAYNAME goes into the record.
  TQuarantineResult Quarantine(const std::string& path, const std::string& displayName);
  // The same for the regular file PATH (not a link): a shortcut, a task's file. It is moved as
  // a folder is, and restored as one.
  TQuarantineResult QuarantineFile(const std::string& path, const std::string& displayName);

  // A clean (BATCH) and the found object within it (GROUP) that what is taken from now on
  // belongs to; kept in each record.
  void SetBatch(std::string batch) { FBatch = std::move(batch); }
  void SetGroup(std::string group) { FGroup = std::move(group); }
  // Asked before a changed file gets its old bytes back: a text says why not now (a program
  // holding the file that would write it over again).
  void SetRestoreCheck(std::function<std::optional<std::string>(const std::string& path)> check) {
    FRestoreCheck = std::move(check);
  }

  // Changes the regular file PATH (absolute; a link is refused) in place and keeps its old bytes
  // in a new entry: CHANGE gives the new content from the present one; a copy holding it is made
  // beside the file with the file's owner, group and mode, checked to be still the copy made and
  // renamed over PATH. The file and the copy are reached only through descriptors of the folder
  // the policy's CheckChange allowed. CHANGE throws EGrendixError to refuse, and then nothing
  // changes and no entry stays. Never throws for the file's own trouble: the result says why it
  // stayed as it was.
  TQuarantineResult ChangeFile(const std::string& path, const std::string& displayName,
                               const TFileEdit& change);

  // Every entry of the quarantine, oldest first, after Recover; an entry it could not end keeps
  // its state. Folders without a readable record are left out. An absent quarantine folder
  // holds nothing.
  std::vector<TQuarantineRecord> List();

  // Moves the object ID back to its original path and drops its record; gives the record.
  // Refuses, with EGrendixError and a text saying why, an unknown ID, a missing original parent
  // folder and an original path where anything now stands; the object then stays. A file entry
  // writes the old bytes back, only while the file is as the clean left it (or gone).
  TQuarantineRecord Restore(const std::string& id);
  // Restores the entry ID and every entry of its group, the last taken first; gives them in
  // that order. Stops at the first refusal (EGrendixError), what went back before it stays back.
  std::vector<TQuarantineRecord> RestoreGroup(const std::string& id);
  // Restores every entry the newest clean took (see RestoreGroup); nothing when none has a batch.
  std::vector<TQuarantineRecord> RestoreLastClean();

  // Removes the object ID for good, with its record; gives the record. The one way anything
  // the program took is ever deleted. Refuses when the folder holding the object is not the one
  // that took it (device and inode, as recorded): another file system mounted over it, or its
  // own not mounted. A record without them is checked by path only; NOTE then says so.
  TQuarantineRecord Delete(const std::string& id, std::string* note = nullptr);

 private:
  class TLock;

  TQuarantineResult Take(const std::string& path, const std::string& displayName, bool file);
  std::string NewIdFolder(std::time_t time, std::string& id) const;
  // Dates RECORD, gives it this run's batch and group and a new id; its folder is made.
  std::string ClaimEntry(TQuarantineRecord& record) const;
  TQuarantineRecord ReadRecord(const std::string& id) const;
  std::string PlaceRefusal(const TQuarantineRecord& record) const;
  TUniqueFd OpenHolder(const TQuarantineRecord& record) const;
  std::string PlaceOf(const TQuarantineRecord& record) const;
  void WriteRecord(const TQuarantineRecord& record) const;
  void DropEntry(const TQuarantineRecord& record) const;
  void MarkPending(const std::string& id) const;
  void ClearPending(const std::string& id) const;
  TMovePlan TakePlan(const TQuarantineRecord& record) const;
  TMovePlan RestorePlan(const TQuarantineRecord& record) const;
  TMoveCallbacks Callbacks(TQuarantineRecord& record, const std::string& state) const;
  std::string PlaceFor(const std::string& object, const std::string& id,
                       const std::string& idFolder) const;
  void RecoverEntry(TQuarantineRecord& record);
  void RecoverFileEntry(TQuarantineRecord& record);
  std::vector<TQuarantineRecord> TrustedRecordsLocked() const;
  TQuarantineRecord RestoreLocked(const std::string& id);
  TQuarantineRecord RestoreFileLocked(TQuarantineRecord record);
  std::vector<TQuarantineRecord> RestoreAllLocked(std::vector<TQuarantineRecord> entries);
  std::vector<std::string> RecoverLocked();
  void Hook(const std::string& point) const {
    if (FHook) FHook(point);
  }

  std::string FFolder;
  std::optional<TRemovalPolicy> FPolicy;
  TFolderMover FMover;
  std::function<std::time_t()> FClock;
  std::function<void(const std::string&)> FHook;
  std::function<void(std::uint64_t, std::uint64_t)> FProgress;
  std::string FBatch;
  std::string FGroup;
  std::function<std::optional<std::string>(const std::string&)> FRestoreCheck;
  mutable std::string FLastIdStem;  // the second of the last id this quarantine gave
  mutable int FLastIdCounter = 0;
};

}  // namespace grendix
