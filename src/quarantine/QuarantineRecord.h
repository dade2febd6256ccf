#pragma once

#include "fs/TreeWalk.h"

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace grendix {

// Who a changed file belonged to and its permission bits, to give a restored file back.
struct TFileOwner {
  uid_t Uid = 0;
  gid_t Gid = 0;
  mode_t Mode = 0600;

  bool operator==(const TFileOwner&) const = default;
};

// What the quarantine knows of one object it holds.
//
// On disk (FOLDER/ID/record) it is lines of "Key=Value", each ended by CR LF:
//   Id=20261213-125701-1
//   Path=/home/ann/.config/foo              the object's original place
//   Name=Foo Toolbar                        its display name from the database
//   Time=2026-12-13T12:57:01Z               when it was taken, UTC
//   Size=4096                               its bytes (regular files and links), decimal
//   State=complete                          see below
//   Step=rename                             the move's step while State is moving or restoring
//   Place=/mnt/usb/.grendix-quarantine-1000/20261213-125701-1/object
//                                           where the object lies while quarantined
//   Origin=2049:131074                      device and inode of Path's folder when taken
//   Holder=2049:131090                      device and inode of the folder holding the object
//   Kind=file                               "folder" (left out) or "file", see below
//   Batch=20261213-125701-4711              the clean that took it
//   Group=20261213-125701-4711/3            the found object it was taken for
//   After=5f1c...                           a file entry: hash of the file after the change
//   Owner=1000:1000:0600                    a file entry: the file's owner, group and mode
// In values "%" and the bytes 0x00-0x1F and 0x7F are written as "%" and two upper-case hex
// digits, so any path fits on one line. Unknown keys are ignored; the first five are required,
// a record without State is complete and one without Place keeps the object beside it.
// Records written before Origin and Holder existed lack them; only paths can be checked then.
//
// The record is the journal of its object: it is rewritten (atomically) before every step, so
// after a kill the state says what to finish or roll back.
//   moving     being taken from Path to Place; Step says how far
//   changing   a file entry: Place holds the file's old bytes, the changed copy is on its way
//   complete   wholly at Place
//   restoring  being moved from Place back to Path; Step says how far
//   deleting   being removed for good from Place
//
// A folder entry holds the object itself. A file entry holds the old bytes of a file that a clean
// changed in place (a settings file with one entry taken out); the file stays where it is.
// Entries of one Group go back together; Batch lets the last clean be undone as a whole.
struct TQuarantineRecord {
  std::string Id;
  std::string Path;
  std::string DisplayName;
  std::time_t Time = 0;
  std::uint64_t Size = 0;
  std::string State = "complete";
  std::string Step;   // empty unless moving or restoring
  std::string Place;  // empty: FOLDER/ID/object
  std::optional<TFolderIdentity> Origin;
  std::optional<TFolderIdentity> Holder;
  std::string Kind = "folder";
  std::string Batch;
  std::string Group;
  std::string After;
  std::optional<TFileOwner> Owner;

  bool operator==(const TQuarantineRecord&) const = default;
};

std::string FormatQuarantineRecord(const TQuarantineRecord& record);

// TIME as records keep it: "2026-12-13T12:57:01Z", UTC.
std::string FormatQuarantineTime(std::time_t time);

// Throws EGrendixError("Damaged quarantine record: ...") when TEXT is not a record.
TQuarantineRecord ParseQuarantineRecord(std::string_view text);

}  // namespace grendix
