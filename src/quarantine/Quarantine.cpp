/*
 * Moves found objects into a quarantine folder and back, and changes single files in place while
 * keeping their old bytes. Every step is journaled in a per-entry record, so that the next run can
 * end an interrupted one. Each operation on entries takes the folder's flock through TLock and
 * first runs RecoverLocked, which completes or drops the entries marked in the .pending folder.
 * Take and RestoreLocked hand a TMovePlan to FMover, with callbacks that rewrite the record at
 * each step, and an object on another file system goes to a per-user folder at that file system's
 * top when one can be had. ChangeFile and RestoreFileLocked write a new copy beside the file and
 * rename it over, comparing content hashes to tell whether the file still holds what the change
 * left.
 */
#include "quarantine/Quarantine.h"

#include "core/AtomicFile.h"
#include "core/Errors.h"
#include "core/ReadFile.h"
#include "core/UniqueFd.h"
#include "fs/ActingAs.h"
#include "fs/TreeRemoval.h"
#include "fs/TreeWalk.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <functional>
#include <optional>

namespace grendix {
namespace {

const char* const RecordName = "record";
// A record holds one path and a few short fields.
constexpr size_t MaxRecordBytes = size_t{1} << 20;
// The kept object's name, inside its entry folder or inside its holder folder on another file
// system.
const char* const ObjectName = "object";
const char* const ManifestName = "manifest";
// One empty file per entry that is not complete, named after it: what Recover has to end.
const char* const PendingName = ".pending";
// Per-user quarantine folder at a file system's top, followed by the effective uid
// (FileSystemFolderName).
const char* const FileSystemFolderStem = ".grendix-quarantine-";
// Staging name beside the source of a move, followed by the entry id, in both take and restore
// plans.
const char* const StagingStem = ".grendix-staging-";
// Bounds NewIdFolder's search within one second's stem.
constexpr int MaxIdAttempts = 100000;
// The changed copy of a file, beside it until it is renamed over it.
const char* const ChangeStem = ".grendix-change-";
// Far above any settings file or registry hive a clean changes; the file is held in memory.
constexpr std::uint64_t MaxChangedFileBytes = std::uint64_t{1} << 30;

TQuarantineResult NotRemoved(const std::string& reason) {
  return {false, reason, std::string()};
}

// Creates PATH and every missing level above it, private to the user: the quarantine holds the
// user's things. Throws EInOutError.
void CreateFolders(const std::string& path) {
  // Starts at the second character so "/" itself is never made; "/a/b" makes "/a" and then "/a/b",
  // and an existing level is accepted as it is.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string level = slash == std::string::npos ? path : path.substr(0, slash);
    if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
      throw EInOutError(SystemErrorText("cannot create " + level, errno), errno);
    if (slash == std::string::npos) break;
  }
}

// Makes a new name in FOLDER durable.
void FlushFolder(const std::string& folder) {
  TUniqueFd fd = OpenDirectory(folder);
  if (::fsync(fd.Get()) != 0)
    throw EInOutError(SystemErrorText("cannot flush " + folder, errno), errno);
}

// lstat, so a dangling link still counts as existing.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Names beginning with "." (such as .pending) are never taken for entries, and a "/" or NUL would
// let a name reach beyond one level below the quarantine folder.
bool ValidId(const std::string& id) {
  return !id.empty() && id[0] != '.' && id.find('/') == std::string::npos &&
         id.find('\0') == std::string::npos;
}

// An absolute path without empty, "." or ".." names and without a trailing slash.
bool CleanAbsolute(const std::string& path) {
  // The shortest accepted path has two characters, such as "/a"; "/" alone and "/a/" fail here.
  if (path.size() < 2 || path[0] != '/' || path.back() == '/') return false;
  // "/a//b" gives an empty name and "/a/./b" a "." name, and both fail.
  for (size_t start = 1; start <= path.size();) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    const std::string_view name = std::string_view(path).substr(start, slash - start);
    if (name.empty() || name == "." || name == "..") return false;
    start = slash + 1;
  }
  return true;
}

// Gives the UTC time as year, month, day, a dash, then hours, minutes and seconds, all as digits;
// a failed conversion gives the stem "0" for every id.
std::string IdStem(std::time_t time) {
  std::tm parts{};
  char buffer[32];
  if (::gmtime_r(&time, &parts) == nullptr ||
      std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &parts) == 0)
    return "0";
  return buffer;
}

std::string Parent(const std::string& path) {
  return SplitPath(path).first;
}

// Why the object at PATH may not be moved, or empty text; where it stands is the policy's to
// judge.
std::string ObjectRefusal(const std::string& path, bool file) {
  // The path shape is checked first, then lstat, so a link is judged as itself except where a
  // folder is wanted.
  if (path.empty() || path[0] != '/') return "not an absolute path";
  std::string name = SplitPath(path).second;
  if (path == "/") return "protected folder";
  if (name == "." || name == "..") return "path ends in . or ..";
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? "not found"
                                               : SystemErrorText("cannot examine", errno);
  // A single file must be regular in its own right: lstat reports a link, not its target, so a
  // link is refused.
  if (file) return S_ISREG(st.st_mode) ? std::string() : "not a regular file";
  // A link whose target is a folder passes as a folder; a dangling link, or one to anything else,
  // does not.
  if (S_ISLNK(st.st_mode)) {
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) return "not a folder";
  } else if (!S_ISDIR(st.st_mode)) {
    return "not a folder";
  }
  return std::string();
}

// The top folder of the file system FOLDER (canonical) lies on.
std::string FileSystemTop(const std::string& folder, dev_t device) {
  std::string top = folder;
  while (top != "/") {
    std::string up = Parent(top);
    struct stat st {};
    if (::stat(up.c_str(), &st) != 0 || st.st_dev != device) break;
    top = up;
  }
  return top;
}

// The quarantine folder at TOP, made when missing; empty text when it cannot be had or is not
// safely ours (a link, not a folder, someone else's).
std::string UsableFileSystemQuarantine(const std::string& top) {
  // At the root the name becomes "/<name>" rather than "//<name>".
  const std::string folder =
      (top == "/" ? std::string() : top) + "/" + TQuarantine::FileSystemFolderName(::geteuid());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  struct stat st {};
  // lstat rather than stat, so a link planted at the name fails S_ISDIR; the folder must also
  // belong to the effective user.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return std::string();
  // A mode other than 0700 is tightened, and if that fails the folder is not used.
  if ((st.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return std::string();
  return folder;
}

// Hands everything FD holds from its start to USE, a piece at a time.
void ReadPieces(int fd, const std::string& shownPath,
                const std::function<void(const char*, size_t)>& use) {
  // A 64 KiB buffer read by offset with pread, so the descriptor's file position is left alone;
  // EINTR retries the same offset.
  std::string buffer(1 << 16, '\0');
  for (off_t offset = 0;;) {
    const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw EInOutError(SystemErrorText("cannot read " + shownPath, errno), errno);
    if (got == 0) return;
    use(buffer.data(), static_cast<size_t>(got));
    offset += got;
  }
}

// A hash of everything FD holds, to tell later whether a file is still as a change left it.
std::string ContentHash(int fd, const std::string& shownPath) {
  if (::sodium_init() < 0) throw EGrendixError("cannot start the hash library");
  crypto_generichash_state state;
  // Unkeyed crypto_generichash of the default length, the same one TextHash computes in a single
  // call. A file's ContentHash therefore equals the TextHash of the bytes written into it.
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
  ReadPieces(fd, shownPath, [&](const char* piece, size_t size) {
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(piece), size);
  });
  unsigned char hash[crypto_generichash_BYTES];
  crypto_generichash_final(&state, hash, sizeof hash);
  // sodium_bin2hex writes a NUL after the digits, so the buffer holds one extra byte, which is
  // popped afterwards.
  std::string hex(2 * sizeof hash + 1, '\0');
  ::sodium_bin2hex(hex.data(), hex.size(), hash, sizeof hash);
  hex.pop_back();
  return hex;
}

// The hash ChangeFile stores as After for the bytes it writes.
std::string TextHash(std::string_view text) {
  if (::sodium_init() < 0) throw EGrendixError("cannot start the hash library");
  unsigned char hash[crypto_generichash_BYTES];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(text.data()),
                     text.size(), nullptr, 0);
  std::string hex(2 * sizeof hash + 1, '\0');
  ::sodium_bin2hex(hex.data(), hex.size(), hash, sizeof hash);
  hex.pop_back();
  return hex;
}

// Opens the regular file NAME below DIRFD for reading, never through a link.
TUniqueFd OpenRegularFileAt(int dirFd, const std::string& name, const std::string& shownPath) {
  // O_NOFOLLOW makes a link at the name fail with ELOOP. O_NONBLOCK keeps the open from hanging on
  // a FIFO put there, which fstat then refuses as not regular.
  TUniqueFd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid())
    throw EInOutError(errno == ELOOP ? shownPath + " is a link"
                                     : SystemErrorText("cannot open " + shownPath, errno),
                      errno);
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
    throw EInOutError(shownPath + " is not a regular file", EINVAL);
  return fd;
}

// Creates NAME below DIRFD holding CONTENT, never replacing anything nor following a link, gives
// it OWNER's owner, group and mode (else MODE) through its descriptor, flushes it and gives the
// descriptor.
TUniqueFd CreateFileAt(int dirFd, const std::string& name, std::string_view content, mode_t mode,
                       const std::optional<TFileOwner>& owner, const std::string& shownPath) {
  // O_EXCL with O_NOFOLLOW means any existing name, a link included, fails the call instead of
  // being reused; the file starts at 0600.
  TUniqueFd fd(
      ::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.Valid())
    throw EInOutError(SystemErrorText("cannot create a copy of " + shownPath, errno), errno);
  // Every later failure keeps errno from the failed call, removes the half-made file by name, then
  // throws.
  auto fail = [&](const std::string& what) {
    const int code = errno;
    ::unlinkat(dirFd, name.c_str(), 0);
    throw EInOutError(SystemErrorText(what + " " + shownPath, code), code);
  };
  if (!WriteAll(fd.Get(), content)) fail("cannot write a copy of");
  // The owner first: a change of owner clears the set-id bits the mode may bring back.
  struct stat st {};
  // fchown only when owner or group differ, so a run that already has the right owner needs no
  // right to change it.
  if (owner && ::fstat(fd.Get(), &st) == 0 &&
      (st.st_uid != owner->Uid || st.st_gid != owner->Gid) &&
      ::fchown(fd.Get(), owner->Uid, owner->Gid) != 0)
    fail("cannot give its owner back to the copy of");
  // With OWNER given, its full mode, set-id bits included, goes on the copy; otherwise MODE does.
  if (::fchmod(fd.Get(), owner ? owner->Mode : mode) != 0)
    fail("cannot give its mode back to the copy of");
  if (::fsync(fd.Get()) != 0) fail("cannot flush a copy of");
  return fd;
}

// Throws unless NAME below DIRFD is still the file FD was made as, with no other name: the copy
// about to replace a file is the one written.
void CheckStillTheCopy(int dirFd, const std::string& name, int fd, const std::string& shownPath) {
  // A link count of 1 means no second name was linked to the copy, and the equal device and inode
  // mean the name still points at this descriptor's file.
  struct stat held {
  }, named{};
  if (::fstat(fd, &held) != 0 || held.st_nlink != 1 ||
      ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      named.st_dev != held.st_dev || named.st_ino != held.st_ino)
    throw EGrendixError("the changed copy of " + shownPath +
                        " was replaced or linked by something else meanwhile");
}

// Removes NAME below DIRFD when it is a regular file: whatever else stands there now is not ours.
void RemoveIfOurs(int dirFd, const std::string& name) {
  struct stat st {};
  if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
    ::unlinkat(dirFd, name.c_str(), 0);
}

void RenameAt(int dirFd, const std::string& from, const std::string& to,
              const std::string& shownPath) {
  // renameat replaces the target in one step, and the fsync of the folder makes the new name
  // durable; a failure of either throws with that call's errno.
  if (::renameat(dirFd, from.c_str(), dirFd, to.c_str()) != 0 || ::fsync(dirFd) != 0)
    throw EInOutError(SystemErrorText("cannot replace " + shownPath, errno), errno);
}

// The number that orders ids taken in the same second ("20261213-125701-12" gives 12).
long IdCounter(const std::string& id) {
  // An id without "-", or without digits after its last "-", gives 0, since from_chars leaves
  // COUNTER as it was on failure.
  long counter = 0;
  const size_t dash = id.rfind('-');
  if (dash != std::string::npos)
    std::from_chars(id.data() + dash + 1, id.data() + id.size(), counter);
  return counter;
}

// Newest first: by record time, then by counter within the same second; with stable_sort, full
// ties keep directory order.
bool TakenLater(const TQuarantineRecord& a, const TQuarantineRecord& b) {
  if (a.Time != b.Time) return a.Time > b.Time;
  return IdCounter(a.Id) > IdCounter(b.Id);
}

}  // namespace

// Holds the quarantine folder's flock for one operation, so that two runs never end each
// other's moves as interrupted ones.
class TQuarantine::TLock {
 public:
  // With CREATE the folder and its missing parents are made first. Without it, a missing folder
  // leaves the lock not held, which callers treat as a quarantine with nothing in it.
  TLock(const std::string& folder, bool create) {
    if (create) CreateFolders(folder);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT && !create) return;
      throw EInOutError(SystemErrorText("cannot open " + folder, errno), errno);
    }
    FFd = TUniqueFd(fd);
    // Blocks until any other holder lets go; an interrupted wait is retried.
    while (::flock(FFd.Get(), LOCK_EX) != 0)
      if (errno != EINTR) throw EInOutError(SystemErrorText("cannot lock " + folder, errno), errno);
  }
  bool Held() const { return FFd.Valid(); }

 private:
  TUniqueFd FFd;
};

// Only taking, changing and restoring need the policy; without it they refuse.
TQuarantine::TQuarantine(std::string folder, TRemovalPolicy policy)
    : TQuarantine(std::move(folder)) {
  FPolicy.emplace(std::move(policy));
}

// The default clock counts whole seconds, and trailing slashes are removed so that every joined
// path gets exactly one separator.
TQuarantine::TQuarantine(std::string folder)
    : FFolder(WithoutTrailingSlashes(std::move(folder))),
      FClock([] { return std::time(nullptr); }) {}

std::string TQuarantine::FolderIn(const std::string& settingsFolder) {
  return WithoutTrailingSlashes(settingsFolder) + "/Quarantine";
}

std::string TQuarantine::FileSystemFolderName(uid_t uid) {
  return FileSystemFolderStem + std::to_string(uid);
}

// An empty Place means the object sits in its own entry folder; a filled one points into a
// per-file-system quarantine folder.
std::string TQuarantine::PlaceOf(const TQuarantineRecord& record) const {
  return record.Place.empty() ? FFolder + "/" + record.Id + "/" + ObjectName : record.Place;
}

// A non-complete record gets its pending marker before it is written, and a complete one loses its
// marker only after it is flushed. A kill between those steps thus never leaves an unfinished
// entry without a marker.
void TQuarantine::WriteRecord(const TQuarantineRecord& record) const {
  const std::string idFolder = FFolder + "/" + record.Id;
  Hook("journal " + record.State + " " + record.Step);
  if (record.State != "complete") MarkPending(record.Id);
  WriteFileAtomically(idFolder + "/" + RecordName, FormatQuarantineRecord(record), 0600);
  FlushFolder(idFolder);
  if (record.State == "complete") ClearPending(record.Id);
}

// Removes the entry best-effort, ignoring every failure. The kept object is unlinked only for file
// entries, and rmdir removes only empty folders, so a folder entry whose object is still there
// keeps its folder. The holder on another file system goes too when empty.
void TQuarantine::DropEntry(const TQuarantineRecord& record) const {
  const std::string idFolder = FFolder + "/" + record.Id;
  Hook("drop");
  ::unlink((idFolder + "/" + ManifestName).c_str());
  if (record.Kind == "file") ::unlink((idFolder + "/" + ObjectName).c_str());
  ::unlink((idFolder + "/" + RecordName).c_str());
  ::rmdir(idFolder.c_str());
  if (const std::string holder = Parent(PlaceOf(record)); holder != idFolder)
    ::rmdir(holder.c_str());
  ClearPending(record.Id);
}

void TQuarantine::MarkPending(const std::string& id) const {
  // Made by the first entry: every operation recovers first, so by then a quarantine of an
  // earlier version has been read whole once.
  const std::string pending = FFolder + "/" + PendingName;
  if (::mkdir(pending.c_str(), 0700) != 0 && errno != EEXIST)
    throw EInOutError(SystemErrorText("cannot create " + pending, errno), errno);
  const std::string marker = pending + "/" + id;
  // O_CREAT without O_EXCL, so marking the same id twice is harmless.
  const TUniqueFd fd(::open(marker.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.Valid())
    throw EInOutError(SystemErrorText("cannot mark " + id + " as unfinished", errno), errno);
  FlushFolder(FFolder + "/" + PendingName);
}

// Unlink failures, a missing marker included, are ignored.
void TQuarantine::ClearPending(const std::string& id) const {
  ::unlink((FFolder + "/" + PendingName + "/" + id).c_str());
}

// From the original path to the place, staging beside the original, with Origin given before
// Holder.
TMovePlan TQuarantine::TakePlan(const TQuarantineRecord& record) const {
  return {record.Path,
          PlaceOf(record),
          Parent(record.Path) + "/" + StagingStem + record.Id,
          FFolder + "/" + record.Id + "/" + ManifestName,
          record.Origin,
          record.Holder};
}

// The mirror of TakePlan: from the place back to the original path, staging beside the place, with
// Holder and Origin swapped.
TMovePlan TQuarantine::RestorePlan(const TQuarantineRecord& record) const {
  const std::string place = PlaceOf(record);
  return {place,
          record.Path,
          Parent(place) + "/" + StagingStem + record.Id,
          FFolder + "/" + record.Id + "/" + ManifestName,
          record.Holder,
          record.Origin};
}

// Journal rewrites RECORD at every step the mover reports. It holds RECORD by reference, so RECORD
// must outlive the move, and STATE by value.
TMoveCallbacks TQuarantine::Callbacks(TQuarantineRecord& record, const std::string& state) const {
  TMoveCallbacks callbacks;
  callbacks.Journal = [this, &record, state](TMoveStep step) {
    record.State = state;
    record.Step = MoveStepName(step);
    WriteRecord(record);
  };
  callbacks.Point = [this](const std::string& point) { Hook(point); };
  callbacks.Progress = FProgress;
  return callbacks;
}

// Keeps the object beside its record when it lies on the quarantine's own device or when either
// stat fails. Otherwise it tries a per-user folder at the top of the object's file system and
// falls back beside the record when that fails.
std::string TQuarantine::PlaceFor(const std::string& object, const std::string& id,
                                  const std::string& idFolder) const {
  const std::string beside = idFolder + "/" + ObjectName;
  struct stat objectStat {
  }, own{};
  if (::lstat(object.c_str(), &objectStat) != 0 || ::stat(FFolder.c_str(), &own) != 0 ||
      objectStat.st_dev == own.st_dev)
    return beside;
  const std::string folder =
      UsableFileSystemQuarantine(FileSystemTop(Parent(object), objectStat.st_dev));
  if (folder.empty()) return beside;  // copied, then
  const std::string holder = folder + "/" + id;
  // No EEXIST tolerance: an existing holder for this id is never reused.
  if (::mkdir(holder.c_str(), 0700) != 0) return beside;
  return holder + "/" + ObjectName;
}

TQuarantineResult TQuarantine::Quarantine(const std::string& givenPath,
                                          const std::string& displayName) {
  return Take(givenPath, displayName, false);
}

TQuarantineResult TQuarantine::QuarantineFile(const std::string& path,
                                              const std::string& displayName) {
  return Take(path, displayName, true);
}

TQuarantineResult TQuarantine::Take(const std::string& givenPath, const std::string& displayName,
                                    bool file) {
  // The order is path shape, policy, read-only check, lock, recovery, then a new id. The policy's
  // canonical path, not the given one, is what gets moved and recorded.
  const std::string path = WithoutTrailingSlashes(givenPath);
  if (std::string refusal = ObjectRefusal(path, file); !refusal.empty()) return NotRemoved(refusal);
  if (!FPolicy) return NotRemoved("no removal policy");
  // The policy gives the canonical path and its parent folder's identity, which is kept as Origin.
  const TRemovalCheck check = FPolicy->Check(path);
  if (!check.Allowed) return NotRemoved(check.Reason);
  const std::string& canonical = check.Canonical;
  struct statvfs fileSystem {};
  // Only a successful statvfs that reports ST_RDONLY refuses here.
  if (::statvfs(Parent(canonical).c_str(), &fileSystem) == 0 && (fileSystem.f_flag & ST_RDONLY))
    return NotRemoved("read-only filesystem");

  std::optional<TLock> lock;
  try {
    lock.emplace(FFolder, true);
  } catch (const EGrendixError& error) {
    return NotRemoved(error.what());
  }
  // Whatever an earlier run left is ended under the same lock before a new id is claimed.
  RecoverLocked();

  TQuarantineRecord record;
  record.Path = canonical;
  record.DisplayName = displayName;
  record.Size = TreeSize(canonical);
  std::string idFolder;
  try {
    idFolder = ClaimEntry(record);
  } catch (const EGrendixError& error) {
    return NotRemoved(error.what());
  }
  const std::string place = PlaceFor(canonical, record.Id, idFolder);
  // Place is stored only when it differs from the place PlaceOf derives from the id.
  if (place != idFolder + "/" + ObjectName) record.Place = place;
  record.Origin = check.Parent;
  try {
    // The holder folder's identity is recorded so that OpenHolder can later check that the same
    // folder is reached.
    record.Holder = IdentityOf(OpenFolderWithoutLinks(Parent(place)).Get(), Parent(place));
  } catch (const EGrendixError& error) {
    DropEntry(record);
    return NotRemoved(error.what());
  }

  TMoveResult moved;
  try {
    moved = FMover.Move(TakePlan(record), Callbacks(record, "moving"));
  } catch (const EMoveStuck& error) {
    return {false, error.what(), record.Id};  // the journal holds what is left to end
  } catch (const EGrendixError& error) {
    // On any other mover failure the entry is dropped and the object is reported as not removed.
    DropEntry(record);
    return NotRemoved(error.what());
  }
  record.State = "complete";
  record.Step.clear();
  try {
    WriteRecord(record);
  } catch (const EGrendixError&) {
    // The object is in; the next run finds the journal at the last step and completes it.
  }
  // A partial move keeps the entry, so what was moved stays quarantined under record.Id, returned
  // with Removed false.
  if (moved.LeftInPlace > 0)
    return {false,
            "removed only in part: " + std::to_string(moved.LeftInPlace) +
                " entries appeared during the clean and were left in place",
            record.Id};
  if (moved.NotRemovable > 0)
    return {false,
            "removed only in part: " + std::to_string(moved.NotRemovable) +
                " entries could not be removed and were left in place",
            record.Id};
  return {true, std::string(), record.Id};
}

// The file is opened, read and edited before the lock is taken, so a slow or refusing edit never
// holds the quarantine. The inode, size and mtime seen then are compared again just before the
// rename.
TQuarantineResult TQuarantine::ChangeFile(const std::string& givenPath,
                                          const std::string& displayName, const TFileEdit& change) {
  const std::string given = WithoutTrailingSlashes(givenPath);
  // Unlike Take, a path with empty, "." or ".." names is refused outright.
  if (!CleanAbsolute(given)) return NotRemoved("not a clean absolute path");
  if (!FPolicy) return NotRemoved("no removal policy");
  const TRemovalCheck check = FPolicy->CheckChange(given);
  if (!check.Allowed) return NotRemoved(check.Reason);
  TQuarantineRecord record;
  record.Path = check.Canonical;
  const std::string name = SplitPath(record.Path).second;
  TUniqueFd parent, original;
  struct stat before {};
  std::string content, changed;
  std::optional<TLock> lock;
  TOwnerIdentity folderOwner;
  try {
    // The parent is opened against the identity the policy gave, and every later step works
    // through this descriptor.
    parent = OpenFolderWithoutLinks(Parent(record.Path), check.Parent);
    folderOwner = FolderOwner(parent.Get());
    {
      // Opened while acting as the folder's owner, so the file is reached with that user's rights.
      const TActingAs user(folderOwner.Uid, folderOwner.Gid);
      original = OpenRegularFileAt(parent.Get(), name, record.Path);
    }
    if (::fstat(original.Get(), &before) != 0)
      throw EInOutError(SystemErrorText("cannot examine " + record.Path, errno), errno);
    // A file over 1 GiB is refused before any read, and ReadFromStart gets the same limit.
    if (static_cast<std::uint64_t>(before.st_size) > MaxChangedFileBytes)
      throw EGrendixError(record.Path + " is too large to change (" +
                          std::to_string(before.st_size) + " bytes)");
    content = ReadFromStart(original.Get(), record.Path, MaxChangedFileBytes);
    // The edit may throw EGrendixError to refuse; nothing is claimed yet, so a refusal leaves no
    // entry.
    changed = change(content);
    // The lock is taken last in this block, so failing to get it also leaves nothing claimed.
    lock.emplace(FFolder, true);
  } catch (const EGrendixError& error) {
    return NotRemoved(error.what());
  }
  RecoverLocked();

  record.Kind = "file";
  record.DisplayName = displayName;
  // The old content's length, which RecoverFileEntry needs the kept copy to match before it trusts
  // that copy.
  record.Size = content.size();
  record.State = "changing";
  // Restore and recovery compare the live file's ContentHash with this hash of the new bytes.
  record.After = TextHash(changed);
  // Owner, group and permission bits, set-id bits included, given to the new file and used again
  // on restore.
  record.Owner = TFileOwner{before.st_uid, before.st_gid, before.st_mode & 07777};
  std::string idFolder;
  try {
    idFolder = ClaimEntry(record);
  } catch (const EGrendixError& error) {
    return NotRemoved(error.what());
  }
  const std::string copy = ChangeStem + record.Id;
  bool copyMade = false;
  try {
    // Taken from the already open parent, the folder the file was read in.
    record.Origin = IdentityOf(parent.Get(), Parent(record.Path));
    record.Holder = IdentityOf(OpenDirectory(idFolder).Get(), idFolder);
    WriteRecord(record);  // from here on, Recover ends what a kill interrupts
    // The old bytes go into the entry's object file before any copy exists. If a kill leaves them
    // short, RecoverFileEntry finds them not whole and drops the entry.
    CreateFileAt(OpenDirectory(idFolder).Get(), ObjectName, content, 0600, std::nullopt,
                 record.Path);
    // What lies in a user's folder is done as that user. Made new and written through its own
    // descriptor: nothing another user puts at its name is ever opened.
    const TActingAs user(folderOwner.Uid, folderOwner.Gid);
    // The copy gets the original's owner, group and mode before it replaces the original.
    const TUniqueFd written =
        CreateFileAt(parent.Get(), copy, changed, 0600, record.Owner, record.Path);
    copyMade = true;
    Hook("change");
    // Checked after the copy is written: the copy must still be ours, and the original must still
    // be the file read, by inode, size and mtime to the nanosecond.
    CheckStillTheCopy(parent.Get(), copy, written.Get(), record.Path);
    const struct stat now = StatAt(parent.Get(), name, record.Path);
    if (now.st_ino != before.st_ino || now.st_size != before.st_size ||
        now.st_mtim.tv_sec != before.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != before.st_mtim.tv_nsec)
      throw EGrendixError(record.Path + " was changed by something else meanwhile");
    Hook("replace");
    // Until this rename the original is untouched.
    RenameAt(parent.Get(), copy, name, record.Path);
  } catch (const EGrendixError& error) {
    // The copy is removed as the folder's owner, and only if it is still a regular file.
    if (copyMade) {
      const TActingAs user(folderOwner.Uid, folderOwner.Gid);
      RemoveIfOurs(parent.Get(), copy);
    }
    DropEntry(record);
    return NotRemoved(error.what());
  }
  record.State = "complete";
  try {
    WriteRecord(record);
  } catch (const EGrendixError&) {
    // The file is changed; the next run finds After matching and completes the entry.
  }
  return {true, std::string(), record.Id};
}

// Takes time, batch and group from this run, claims a fresh id folder and marks it pending. The
// quarantine folder is then flushed so the new id folder lasts.
std::string TQuarantine::ClaimEntry(TQuarantineRecord& record) const {
  record.Time = FClock();
  record.Batch = FBatch;
  record.Group = FGroup;
  std::string idFolder = NewIdFolder(record.Time, record.Id);
  MarkPending(record.Id);  // a kill before the record is written leaves its folder to Recover
  FlushFolder(FFolder);
  return idFolder;
}

std::string TQuarantine::NewIdFolder(std::time_t time, std::string& id) const {
  // mkdir is the claim: an id whose folder exists already, for whatever reason, is skipped.
  const std::string stem = IdStem(time);
  // Within one second a clean goes on after its own last id instead of trying every one again.
  const int first = stem == FLastIdStem ? FLastIdCounter + 1 : 1;
  // Up to MaxIdAttempts numbers from FIRST: after "-3" in the same second the next try is "-4",
  // and lower numbers are not tried again.
  for (int n = first; n < first + MaxIdAttempts; ++n) {
    std::string candidate = stem + "-" + std::to_string(n);
    std::string folder = FFolder + "/" + candidate;
    if (::mkdir(folder.c_str(), 0700) == 0) {
      id = candidate;
      FLastIdStem = stem;
      FLastIdCounter = n;
      return folder;
    }
    // Only EEXIST moves on to the next number; any other mkdir failure ends the search.
    if (errno != EEXIST)
      throw EInOutError(SystemErrorText("cannot create " + folder, errno), errno);
  }
  throw EInOutError("no free quarantine id for " + stem, EEXIST);
}

// The record is read up to MaxRecordBytes. Its id is then set from the folder name whatever the
// file says, and PlaceRefusal must pass before the record is used.
TQuarantineRecord TQuarantine::ReadRecord(const std::string& id) const {
  TQuarantineRecord record =
      ParseQuarantineRecord(ReadFile(FFolder + "/" + id + "/" + RecordName, MaxRecordBytes));
  record.Id = id;  // the folder's name is what Restore is asked for
  if (std::string refusal = PlaceRefusal(record); !refusal.empty())
    throw EGrendixError("record not trusted, left alone: " + refusal);
  return record;
}

// The ordinary place needs no more checks. Any other place must be exactly <folder>/<id>/object,
// where the folder is named for this effective uid, owned by it, a real folder and reached without
// links.
std::string TQuarantine::PlaceRefusal(const TQuarantineRecord& record) const {
  if (!CleanAbsolute(record.Path))
    return "its original path \"" + record.Path + "\" is not a clean absolute path";
  if (record.Place.empty() || record.Place == FFolder + "/" + record.Id + "/" + ObjectName)
    return std::string();
  if (!CleanAbsolute(record.Place))
    return "its place \"" + record.Place + "\" is not a clean absolute path";
  const auto [holder, name] = SplitPath(record.Place);
  const auto [folder, holderName] = SplitPath(holder);
  if (name != ObjectName || holderName != record.Id ||
      SplitPath(folder).second != FileSystemFolderName(::geteuid()))
    return "its place " + record.Place + " is not this entry's in a quarantine folder";
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0)
    return "the quarantine folder " + folder + " is not there (is its file system mounted?)";
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return "the quarantine folder " + folder + " is not a folder of ours";
  if (ResolvedPath(folder) != folder)
    return "the quarantine folder " + folder + " is reached through a link";
  return std::string();
}

// A mismatch with the recorded identity, or a missing folder as an unmounted file system would
// give, is reported with a hint.
TUniqueFd TQuarantine::OpenHolder(const TQuarantineRecord& record) const {
  const std::string holder = Parent(PlaceOf(record));
  try {
    return OpenFolderWithoutLinks(holder, record.Holder);
  } catch (const EGrendixError& error) {
    throw EGrendixError("the folder " + holder + " is not the one that took it (" + error.what() +
                        "); is its file system mounted?");
  }
}

// Ends an interrupted change or restore of a file. It removes any leftover copy, then drops the
// entry when the kept bytes are not whole or the live file holds them again; otherwise it marks
// the entry complete, so the change can still be restored.
void TQuarantine::RecoverFileEntry(TQuarantineRecord& record) {
  const auto [folder, name] = SplitPath(record.Path);
  const TUniqueFd parent = OpenFolderWithoutLinks(folder, record.Origin);
  std::optional<std::string> live;
  {
    const TOwnerIdentity owner = FolderOwner(parent.Get());
    const TActingAs user(owner.Uid, owner.Gid);
    // The copy, and what an earlier version's edits of it left beside it.
    const std::string copy = ChangeStem + record.Id;
    for (const std::string& entry : DirectoryEntries(parent.Get(), folder))
      if (entry == copy || entry.starts_with(copy + ".tmp-")) RemoveIfOurs(parent.Get(), entry);
    // A live file that is missing or not regular gives no hash, so a whole kept copy then keeps
    // the entry.
    if (struct stat st{};
        ::fstatat(parent.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      live = ContentHash(OpenRegularFileAt(parent.Get(), name, record.Path).Get(), record.Path);
  }
  const std::string kept = FFolder + "/" + record.Id + "/" + ObjectName;
  // O_NOFOLLOW: a link at the object's name fails the open and counts as not whole.
  const TUniqueFd keptFd(::open(kept.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  struct stat keptStat {};
  // The file is replaced only once its old bytes are whole here: a shorter copy means it never
  // was.
  const bool keptWhole = keptFd.Valid() && ::fstat(keptFd.Get(), &keptStat) == 0 &&
                         static_cast<std::uint64_t>(keptStat.st_size) == record.Size;
  // Only a file that holds its old bytes again needs them kept no longer; one rewritten since
  // (its program ran) keeps the entry, or its old bytes would be lost.
  if (!keptWhole || (live && *live == ContentHash(keptFd.Get(), kept))) {
    // With Size 100: a kept copy of 60 bytes is dropped, 100 bytes equal to the live file are
    // dropped, and 100 bytes differing from it complete the entry.
    DropEntry(record);
  } else {
    record.State = "complete";
    WriteRecord(record);
  }
}

// Complete entries need nothing; file entries go to RecoverFileEntry unless deleting; deleting
// entries finish their removal; the rest ask the mover to end the move from the journaled step.
void TQuarantine::RecoverEntry(TQuarantineRecord& record) {
  if (record.State == "complete") return;
  // A file entry marked deleting falls through to the deleting branch, which serves both kinds.
  if (record.Kind == "file" && record.State != "deleting") return RecoverFileEntry(record);
  if (record.State == "deleting") {
    const TUniqueFd holder = OpenHolder(record);
    // The object is gone already if the kill came after its removal, and only then is RemoveTreeAt
    // skipped.
    struct stat st {};
    if (::fstatat(holder.Get(), ObjectName, &st, AT_SYMLINK_NOFOLLOW) == 0)
      RemoveTreeAt(holder.Get(), ObjectName, st.st_dev, PlaceOf(record));
    DropEntry(record);
    return;
  }
  // Every remaining state other than moving is recovered as a restore.
  const bool taking = record.State == "moving";
  std::optional<TMoveStep> step = MoveStepFromName(record.Step);
  if (!step) throw EGrendixError("unknown step \"" + record.Step + "\"");
  bool done = false;
  // DONE tells whether the move reached its target. A take that got there, or a restore that did
  // not, leaves the object in the quarantine and completes the entry; the other two outcomes leave
  // it at its original path.
  FMover.Recover(taking ? TakePlan(record) : RestorePlan(record), *step, done,
                 Callbacks(record, record.State));
  if (taking != done) {
    DropEntry(record);  // back where it was: nothing quarantined
  } else {
    record.State = "complete";
    record.Step.clear();
    WriteRecord(record);
  }
}

// Errors are collected per entry instead of thrown, so one damaged entry blocks neither the others
// nor the calling operation; callers other than Recover discard the list.
std::vector<std::string> TQuarantine::RecoverLocked() {
  std::vector<std::string> problems;
  std::vector<std::string> ids;
  const std::string pending = FFolder + "/" + PendingName;
  try {
    // Every entry that is not complete has a marker: only those need reading. A quarantine
    // without the markers' folder (kept by an earlier version) is read whole.
    if (Exists(pending)) {
      ids = DirectoryEntries(OpenFolderWithoutLinks(pending).Get(), pending);
    } else {
      ids = DirectoryEntries(OpenDirectory(FFolder).Get(), FFolder);
    }
  } catch (const EGrendixError& error) {
    return {error.what()};
  }
  for (const std::string& id : ids) {
    // Marker names pass the same check as folder names before any path is built from them.
    if (!ValidId(id)) continue;
    const std::string idFolder = FFolder + "/" + id;
    // What a kill cut off while it was written; nobody else writes here while we hold the lock.
    for (const char* name : {RecordName, ManifestName})
      RemoveLeftoverTemporaries(idFolder + "/" + name);
    if (!Exists(idFolder + "/" + RecordName)) {
      ::rmdir(idFolder.c_str());  // claimed by a run killed before it wrote anything
      ClearPending(id);
      continue;
    }
    try {
      TQuarantineRecord record = ReadRecord(id);
      RecoverEntry(record);
      // A failed recovery keeps the marker, so the next run tries again.
      if (record.State == "complete") ClearPending(id);
    } catch (const EGrendixError& error) {
      problems.push_back(id + ": " + error.what());
    }
  }
  return problems;
}

// A missing quarantine folder means nothing to recover, and it is not created here.
std::vector<std::string> TQuarantine::Recover() {
  TLock lock(FFolder, false);
  if (!lock.Held()) return {};
  return RecoverLocked();
}

// TrustedRecordsLocked gives newest first, and the reverse makes the list oldest first; Place is
// filled in for every record, the ordinary place included.
std::vector<TQuarantineRecord> TQuarantine::List() {
  TLock lock(FFolder, false);
  if (!lock.Held()) return {};
  RecoverLocked();
  std::vector<TQuarantineRecord> records = TrustedRecordsLocked();
  for (TQuarantineRecord& record : records) record.Place = PlaceOf(record);
  std::reverse(records.begin(), records.end());
  return records;
}

// Entries whose record fails to read or fails PlaceRefusal are left out without an error.
std::vector<TQuarantineRecord> TQuarantine::TrustedRecordsLocked() const {
  std::vector<TQuarantineRecord> records;
  // Every entry folder is read here, pending or not.
  for (const std::string& id : DirectoryEntries(OpenDirectory(FFolder).Get(), FFolder)) {
    if (!ValidId(id)) continue;
    try {
      records.push_back(ReadRecord(id));
    } catch (const EGrendixError&) {
      // Not one of ours, or a record that never got finished: nothing to list.
    }
  }
  std::stable_sort(records.begin(), records.end(), TakenLater);
  return records;
}

// The id is checked before any path is built from it, and a missing quarantine folder reads as no
// such id.
TQuarantineRecord TQuarantine::Restore(const std::string& id) {
  if (!ValidId(id)) throw EGrendixError("No quarantined object has the id " + id);
  TLock lock(FFolder, false);
  if (!lock.Held()) throw EGrendixError("No quarantined object has the id " + id);
  RecoverLocked();
  return RestoreLocked(id);
}

// An entry without a group is restored alone. Otherwise every trusted entry with the same group,
// the asked one included, goes back newest first.
std::vector<TQuarantineRecord> TQuarantine::RestoreGroup(const std::string& id) {
  if (!ValidId(id)) throw EGrendixError("No quarantined object has the id " + id);
  TLock lock(FFolder, false);
  if (!lock.Held()) throw EGrendixError("No quarantined object has the id " + id);
  RecoverLocked();
  if (!Exists(FFolder + "/" + id + "/" + RecordName))
    throw EGrendixError("No quarantined object has the id " + id);
  const TQuarantineRecord asked = ReadRecord(id);
  if (asked.Group.empty()) return {RestoreLocked(id)};
  std::vector<TQuarantineRecord> group;
  for (TQuarantineRecord& record : TrustedRecordsLocked())
    if (record.Group == asked.Group) group.push_back(std::move(record));
  return RestoreAllLocked(std::move(group));
}

// The batch of the newest entry that has one counts as the last clean, and every entry of it is
// restored; the first failure throws and stops the rest.
std::vector<TQuarantineRecord> TQuarantine::RestoreLastClean() {
  TLock lock(FFolder, false);
  if (!lock.Held()) return {};
  RecoverLocked();
  std::vector<TQuarantineRecord> records = TrustedRecordsLocked();
  const auto newest = std::find_if(records.begin(), records.end(),
                                   [](const TQuarantineRecord& r) { return !r.Batch.empty(); });
  if (newest == records.end()) return {};
  const std::string batch = newest->Batch;
  std::erase_if(records, [&](const TQuarantineRecord& r) { return r.Batch != batch; });
  return RestoreAllLocked(std::move(records));
}

std::vector<TQuarantineRecord> TQuarantine::RestoreAllLocked(
    std::vector<TQuarantineRecord> entries) {
  // Newest first undoes a clean in reverse order. RestoreLocked needs the parent folder to exist,
  // so an object taken from inside a folder that was taken later goes back after that folder.
  std::stable_sort(entries.begin(), entries.end(), TakenLater);
  std::vector<TQuarantineRecord> restored;
  for (const TQuarantineRecord& entry : entries) restored.push_back(RestoreLocked(entry.Id));
  return restored;
}

TQuarantineRecord TQuarantine::RestoreLocked(const std::string& id) {
  const std::string recordPath = FFolder + "/" + id + "/" + RecordName;
  if (!Exists(recordPath)) throw EGrendixError("No quarantined object has the id " + id);
  TQuarantineRecord record = ReadRecord(id);
  const std::string prefix = "Cannot restore " + id + ": ";
  if (record.State != "complete")
    throw EGrendixError(prefix + "its entry is still " + record.State);
  if (record.Kind == "file") return RestoreFileLocked(std::move(record));
  if (!Exists(PlaceOf(record))) throw EGrendixError(prefix + "the quarantine no longer holds it");
  if (record.Path.empty() || record.Path[0] != '/' || record.Path == "/")
    throw EGrendixError(prefix + "its record names no place to go back to");
  // Nothing is overwritten: any name at the path, a dangling link included, refuses.
  if (Exists(record.Path)) throw EGrendixError(prefix + "something now stands at " + record.Path);
  const std::string parent = Parent(record.Path);
  struct stat st {};
  if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw EGrendixError(prefix + "the folder " + parent + " does not exist");
  if (!FPolicy) throw EGrendixError(prefix + "no removal policy");
  // The policy is applied again to the way back, and its canonical path must equal the recorded
  // one, so a link put into the path since then cannot redirect the restore.
  const TRemovalCheck check = FPolicy->Check(record.Path);
  if (!check.Allowed) throw EGrendixError(prefix + record.Path + ": " + check.Reason);
  if (check.Canonical != record.Path)
    throw EGrendixError(prefix + "the way to " + record.Path + " now leads through a link, to " +
                        check.Canonical);
  // Checked only when the record holds an Origin identity.
  if (record.Origin && check.Parent != record.Origin)
    throw EGrendixError(prefix + "the folder " + parent + " is not the one it was taken from");
  TMoveResult moved;
  try {
    // EMoveStuck leaves the journal as the mover wrote it, for the next recovery to end.
    moved = FMover.Move(RestorePlan(record), Callbacks(record, "restoring"));
  } catch (const EMoveStuck& error) {
    throw EGrendixError(prefix + error.what());
  } catch (const EGrendixError& error) {
    // On any other failure the entry is set back to complete, so it can be restored again.
    record.State = "complete";
    record.Step.clear();
    try {
      WriteRecord(record);
    } catch (const EGrendixError&) {
      // Recovery finds the object at its place and completes the entry again.
    }
    throw EGrendixError(prefix + error.what());
  }
  // What stayed behind keeps the entry, marked complete.
  if (moved.LeftInPlace + moved.NotRemovable > 0) {
    record.State = "complete";
    record.Step.clear();
    WriteRecord(record);
    throw EGrendixError("Restored " + id + " to " + record.Path +
                        " only in part: " + std::to_string(moved.LeftInPlace + moved.NotRemovable) +
                        " entries stayed in the quarantine");
  }
  DropEntry(record);
  // DropEntry ignores its failures, so the record file is looked for afterwards.
  if (Exists(recordPath))
    throw EGrendixError("Restored " + id + " to " + record.Path +
                        ", but its record could not be removed");
  return record;
}

// Puts the kept old bytes back with the same copy-and-rename as ChangeFile. A live file whose hash
// differs from After has been rewritten since the clean and is left alone, and a missing live file
// is recreated with the recorded owner and mode.
TQuarantineRecord TQuarantine::RestoreFileLocked(TQuarantineRecord record) {
  const std::string prefix = "Cannot restore " + record.Id + ": ";
  const auto [folder, name] = SplitPath(record.Path);
  const std::string kept = FFolder + "/" + record.Id + "/" + ObjectName;
  const std::string copy = ChangeStem + record.Id;
  try {
    if (!FPolicy) throw EGrendixError("no removal policy");
    const TRemovalCheck check = FPolicy->CheckChange(record.Path);
    if (!check.Allowed) throw EGrendixError(record.Path + ": " + check.Reason);
    if (check.Canonical != record.Path)
      throw EGrendixError("the way to " + record.Path + " now leads through a link, to " +
                          check.Canonical);
    // An optional check, whose returned reason refuses the restore.
    if (FRestoreCheck)
      if (std::optional<std::string> busy = FRestoreCheck(record.Path)) throw EGrendixError(*busy);
    const TUniqueFd parent = OpenFolderWithoutLinks(folder, record.Origin);
    const std::string content =
        ReadFromStart(OpenRegularFileAt(OpenDirectory(Parent(kept)).Get(), ObjectName, kept).Get(),
                      kept, MaxChangedFileBytes);
    const TOwnerIdentity folderOwner = FolderOwner(parent.Get());
    std::optional<TFileOwner> owner = record.Owner;
    if (struct stat st{}; ::fstatat(parent.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      const TActingAs user(folderOwner.Uid, folderOwner.Gid);
      const TUniqueFd live = OpenRegularFileAt(parent.Get(), name, record.Path);
      if (ContentHash(live.Get(), record.Path) != record.After)
        throw EGrendixError(record.Path + " has changed since the clean; its old content stays " +
                            "in the quarantine");
      // An existing live file gives its present owner and mode to the restored bytes instead of
      // the recorded ones.
      owner = TFileOwner{st.st_uid, st.st_gid, st.st_mode & 07777};
    }
    // The journal says restoring before anything is written in the user's folder, so
    // RecoverFileEntry ends a kill from here on.
    record.State = "restoring";
    WriteRecord(record);
    const TActingAs user(folderOwner.Uid, folderOwner.Gid);
    const TUniqueFd written = CreateFileAt(parent.Get(), copy, content, 0600, owner, record.Path);
    Hook("replace");
    CheckStillTheCopy(parent.Get(), copy, written.Get(), record.Path);
    RenameAt(parent.Get(), copy, name, record.Path);
  } catch (const EGrendixError& error) {
    // Before the journal was written nothing changed and the entry stays complete. After it,
    // RecoverFileEntry removes the copy and either drops the entry or marks it complete again.
    if (record.State == "restoring") {
      try {
        RecoverFileEntry(record);
      } catch (const EGrendixError&) {
        // The journal says restoring: the next run ends it.
      }
    }
    throw EGrendixError(prefix + error.what());
  }
  DropEntry(record);
  return record;
}

// Marks the entry deleting before removing anything, so RecoverEntry finishes a kill midway. The
// kept object is then removed through the holder's descriptor and the entry dropped.
TQuarantineRecord TQuarantine::Delete(const std::string& id, std::string* note) {
  if (!ValidId(id)) throw EGrendixError("No quarantined object has the id " + id);
  TLock lock(FFolder, false);
  // The comma operator runs recovery first and then tests for the record.
  if (!lock.Held() || (RecoverLocked(), !Exists(FFolder + "/" + id + "/" + RecordName)))
    throw EGrendixError("No quarantined object has the id " + id);
  const std::string prefix = "Cannot delete " + id + ": ";
  TQuarantineRecord record;
  try {
    record = ReadRecord(id);
  } catch (const EGrendixError& error) {
    throw EGrendixError(prefix + error.what());
  }
  if (record.State != "complete")
    throw EGrendixError(prefix + "its entry is still " + record.State);
  const std::string place = PlaceOf(record);
  TUniqueFd holder;
  try {
    holder = OpenHolder(record);
  } catch (const EGrendixError& error) {
    throw EGrendixError(prefix + error.what());
  }
  struct stat st {};
  const bool there = ::fstatat(holder.Get(), ObjectName, &st, AT_SYMLINK_NOFOLLOW) == 0;
  // A record without a Holder identity cannot be checked against its folder; deleting goes ahead
  // only if an object is there, with a note for the caller.
  if (!record.Holder) {
    // Only the path can be compared: an empty folder in its place proves nothing.
    if (!there)
      throw EGrendixError(prefix + "nothing stands at " + place +
                          "; is its file system mounted? (its record predates device and "
                          "inode checks)");
    if (note)
      *note = "its record predates device and inode checks: " + Parent(place) +
              " was checked by path only";
  }
  record.State = "deleting";
  WriteRecord(record);
  // If the object is already gone, only the entry is dropped.
  if (there) {
    Hook("delete");
    try {
      RemoveTreeAt(holder.Get(), ObjectName, st.st_dev, place);
    } catch (const EGrendixError& error) {
      throw EGrendixError("Cannot delete " + id + " completely: " + error.what());
    }
  }
  DropEntry(record);
  // Set to the full path that was deleted, for the caller to show.
  record.Place = place;
  return record;
}

}  // namespace grendix
