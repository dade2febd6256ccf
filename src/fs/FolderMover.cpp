#include "fs/FolderMover.h"

#include "core/AtomicFile.h"
#include "core/PercentEscape.h"
#include "core/ReadFile.h"
#include "core/TextList.h"
#include "fs/TreeCopy.h"
#include "fs/TreeRemoval.h"
#include "fs/TreeWalk.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <sstream>
#include <utility>

namespace grendix {
namespace {

// For file systems (and kernels) that refuse RENAME_NOREPLACE. A plain rename would silently
// replace an empty folder or any non-folder at TO, so:
// - a folder is renamed onto an empty placeholder folder that mkdir has just created; mkdir
//   fails when anything stands at TO, so what rename replaces is only our own placeholder (and
//   if someone fills it meanwhile, rename fails with ENOTEMPTY instead of replacing);
// - anything else is renamed after an lstat found TO free. This leaves a short window in which
//   a file created at TO by another process could be replaced; objects are folders or links to
//   them, so only a link object can take this path.
int RenameWithoutFlag(const TRenameAt& r) {
  struct stat st {};
  if (::fstatat(r.FromDir, r.FromName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (S_ISDIR(st.st_mode)) {
    if (::mkdirat(r.ToDir, r.ToName.c_str(), 0700) != 0) return errno;
    if (::renameat(r.FromDir, r.FromName.c_str(), r.ToDir, r.ToName.c_str()) == 0) return 0;
    int code = errno;
    ::unlinkat(r.ToDir, r.ToName.c_str(), AT_REMOVEDIR);
    return code;
  }
  if (::fstatat(r.ToDir, r.ToName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::renameat(r.FromDir, r.FromName.c_str(), r.ToDir, r.ToName.c_str()) == 0 ? 0 : errno;
}

int RenameOnce(const TRenameStep& step, const TRenameAt& rename) {
  int code = step(rename);
  // EINVAL is also what moving a folder into itself gives; the plain rename then says so again.
  if (code == EINVAL || code == ENOSYS) code = RenameWithoutFlag(rename);
  return code;
}

// What a copied entry was when it was checked: a staged entry still the same may go.
struct TEntryMark {
  mode_t Type = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  struct timespec Modified {};
};
using TManifest = std::map<std::string, TEntryMark>;

// A folder's size and time change as entries come and go; it is the same folder while it is
// the same inode.
bool SameEntry(const TEntryMark& mark, const struct stat& st) {
  if ((st.st_mode & S_IFMT) != mark.Type || st.st_ino != mark.Inode) return false;
  return S_ISDIR(st.st_mode) ||
         (st.st_size == mark.Size && st.st_mtim.tv_sec == mark.Modified.tv_sec &&
          st.st_mtim.tv_nsec == mark.Modified.tv_nsec);
}

// One line per entry: type, inode, size, seconds, nanoseconds, then the relative path with
// "%", control bytes and DEL as "%" and two hex digits.
std::string FormatManifest(const TManifest& manifest) {
  std::string out;
  for (const auto& [relative, mark] : manifest) {
    out += std::to_string(mark.Type) + ' ' + std::to_string(mark.Inode) + ' ' +
           std::to_string(mark.Size) + ' ' + std::to_string(mark.Modified.tv_sec) + ' ' +
           std::to_string(mark.Modified.tv_nsec) + ' ' + PercentEscape(relative) + '\n';
  }
  return out;
}

// The path is the rest of its line: names may hold spaces.
TManifest ReadManifest(const std::string& path) {
  // One line per copied entry; a bound far above any object a clean takes.
  TTextList lines;
  lines.SetText(ReadFile(path, size_t{1} << 30));
  TManifest manifest;
  for (int i = 0; i < lines.Count(); ++i) {
    std::istringstream fields(lines[i]);
    unsigned long long type = 0, inode = 0;
    long long size = 0, seconds = 0, nanoseconds = 0;
    std::optional<std::string> relative;
    if (fields >> type >> inode >> size >> seconds >> nanoseconds && fields.get() == ' ') {
      std::string rest;
      std::getline(fields, rest);
      relative = PercentUnescape(rest);
    }
    if (!relative) throw EGrendixError("damaged list of copied entries: " + path);
    TEntryMark mark;
    mark.Type = static_cast<mode_t>(type);
    mark.Inode = static_cast<ino_t>(inode);
    mark.Size = static_cast<off_t>(size);
    mark.Modified.tv_sec = static_cast<time_t>(seconds);
    mark.Modified.tv_nsec = static_cast<long>(nanoseconds);
    manifest[*relative] = mark;
  }
  return manifest;
}

void Point(const TMoveCallbacks& callbacks, const std::string& point) {
  if (callbacks.Point) callbacks.Point(point);
}

std::string Child(const std::string& relative, const std::string& name) {
  return relative == "." ? name : relative + "/" + name;
}

// Removes from the staging folder what the manifest lists unchanged, deepest first; counts what
// stays (an entry not copied, changed since, or that cannot be removed).
class TReleaser {
 public:
  TReleaser(const TManifest& manifest, const TMoveCallbacks& callbacks)
      : FManifest(manifest), FCallbacks(callbacks) {}

  // True when NAME below DIRFD is gone.
  bool Release(int dirFd, const std::string& name, const std::string& relative) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    auto mark = FManifest.find(relative);
    if (mark == FManifest.end() || !SameEntry(mark->second, st)) {
      ++FLeft;
      return false;
    }
    try {
      Point(FCallbacks, "release " + relative);
    } catch (const EGrendixError&) {
      ++FStuck;
      return false;
    }
    if (!S_ISDIR(st.st_mode)) return Unlink(dirFd, name, 0);
    // Entries leave a read-only folder only once its owner may write it; it gets its mode back
    // if anything stays.
    const mode_t mode = st.st_mode & 07777;
    const bool openedUp = (mode & S_IRWXU) != S_IRWXU;
    if (openedUp && ::fchmodat(dirFd, name.c_str(), mode | S_IRWXU, AT_SYMLINK_NOFOLLOW) != 0) {
      ++FLeft;
      return false;
    }
    bool all = true;
    int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened {};
    if (fd < 0 || ::fstat(fd, &opened) != 0 || opened.st_ino != st.st_ino) {
      all = false;
      ++FLeft;
    } else {
      TUniqueFd owned(fd);
      fd = -1;
      std::vector<std::string> names;
      try {
        names = DirectoryEntries(owned.Get(), relative);
      } catch (const EGrendixError&) {
        all = false;
        ++FLeft;
      }
      for (const std::string& child : names)
        all = Release(owned.Get(), child, Child(relative, child)) && all;
    }
    if (fd >= 0) ::close(fd);
    if (all && Unlink(dirFd, name, AT_REMOVEDIR)) return true;
    if (openedUp) ::fchmodat(dirFd, name.c_str(), mode, AT_SYMLINK_NOFOLLOW);
    return false;
  }

  std::size_t Left() const { return FLeft; }
  std::size_t Stuck() const { return FStuck; }

 private:
  bool Unlink(int dirFd, const std::string& name, int flags) {
    if (::unlinkat(dirFd, name.c_str(), flags) == 0) return true;
    // A folder that is not empty now had something come in after its listing.
    if (errno == ENOTEMPTY || errno == EEXIST)
      ++FLeft;
    else
      ++FStuck;
    return false;
  }

  const TManifest& FManifest;
  const TMoveCallbacks& FCallbacks;
  std::size_t FLeft = 0;
  std::size_t FStuck = 0;
};

// Moves FROMNAME (below FROMDIR) back to TONAME (below TODIR); where TO was made again
// meanwhile (a folder), FROM's entries go into it one by one. Entries that would replace
// something stay where they are. True when nothing is left at FROM.
bool PutBack(const TRenameStep& step, int fromDir, const std::string& fromName, int toDir,
             const std::string& toName, const std::string& from, const std::string& to) {
  int code = RenameOnce(step, {fromDir, fromName, toDir, toName, from, to});
  if (code == 0) return true;
  struct stat src {
  }, dst{};
  if ((code != EEXIST && code != ENOTEMPTY) ||
      ::fstatat(fromDir, fromName.c_str(), &src, AT_SYMLINK_NOFOLLOW) != 0 ||
      ::fstatat(toDir, toName.c_str(), &dst, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(src.st_mode) ||
      !S_ISDIR(dst.st_mode))
    return false;
  bool all = true;
  try {
    TUniqueFd fromFd = OpenDirectoryAt(fromDir, fromName, from);
    TUniqueFd toFd = OpenDirectoryAt(toDir, toName, to);
    for (const std::string& name : DirectoryEntries(fromFd.Get(), from))
      all =
          PutBack(step, fromFd.Get(), name, toFd.Get(), name, from + "/" + name, to + "/" + name) &&
          all;
  } catch (const EGrendixError&) {
    return false;
  }
  return all && ::unlinkat(fromDir, fromName.c_str(), AT_REMOVEDIR) == 0;
}

// The two folders of a plan, opened without links and checked, and the names below them.
struct TSites {
  TUniqueFd FromDir;
  TUniqueFd ToDir;
  std::string FromName, StagingName, ToName, PartialName;
  std::string Partial;  // the partial copy's path, for messages
};

TSites OpenSites(const TMovePlan& plan) {
  TSites sites;
  auto [fromParent, fromName] = SplitPath(plan.From);
  auto [stagingParent, stagingName] = SplitPath(plan.Staging);
  auto [toParent, toName] = SplitPath(plan.To);
  if (stagingParent != fromParent)
    throw EGrendixError("the staging name " + plan.Staging + " does not lie beside " + plan.From);
  sites.FromDir = OpenFolderWithoutLinks(fromParent, plan.FromFolder);
  sites.ToDir = OpenFolderWithoutLinks(toParent, plan.ToFolder);
  sites.FromName = fromName;
  sites.StagingName = stagingName;
  sites.ToName = toName;
  sites.Partial = PartialName(plan.To);
  sites.PartialName = SplitPath(sites.Partial).second;
  return sites;
}

bool ExistsAt(int dirFd, const std::string& name, struct stat& st) {
  return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void PutBackOrThrow(const TRenameStep& step, const TMovePlan& plan, const TSites& sites) {
  if (!PutBack(step, sites.FromDir.Get(), sites.StagingName, sites.FromDir.Get(), sites.FromName,
               plan.Staging, plan.From))
    throw EMoveStuck("the object could not be put back from " + plan.Staging + " to " + plan.From);
}

void RemovePartialIfThere(const TSites& sites) {
  struct stat st {};
  if (ExistsAt(sites.ToDir.Get(), sites.PartialName, st))
    RemoveTreeAt(sites.ToDir.Get(), sites.PartialName, st.st_dev, sites.Partial);
}

TMoveResult ReleaseStaging(const TMovePlan& plan, const TSites& sites, const TManifest& manifest,
                           const TMoveCallbacks& callbacks) {
  TMoveResult result;
  result.Copied = true;
  TReleaser releaser(manifest, callbacks);
  bool gone = false;
  try {
    gone = releaser.Release(sites.FromDir.Get(), sites.StagingName, ".");
  } catch (const EGrendixError&) {
    gone = false;
  }
  result.LeftInPlace = releaser.Left();
  result.NotRemovable = releaser.Stuck();
  if (!gone) {
    if (result.LeftInPlace == 0 && result.NotRemovable == 0) result.LeftInPlace = 1;
    PutBackOrThrow(RenameNoReplace, plan, sites);
  }
  if (!plan.Manifest.empty()) ::unlink(plan.Manifest.c_str());
  return result;
}

TMoveResult CopyAcross(const TMovePlan& plan, const TSites& sites,
                       const TMoveCallbacks& callbacks) {
  if (callbacks.Journal) callbacks.Journal(TMoveStep::Stage);
  Point(callbacks, "stage");
  // Writers that open the object by its path no longer reach it once it is staged.
  if (int code =
          RenameOnce(RenameNoReplace, {sites.FromDir.Get(), sites.FromName, sites.FromDir.Get(),
                                       sites.StagingName, plan.From, plan.Staging});
      code != 0)
    throw EInOutError(SystemErrorText("cannot stage " + plan.From, code), code);
  TManifest manifest;
  try {
    if (callbacks.Journal) callbacks.Journal(TMoveStep::Copy);
    const std::uint64_t total = TreeSize(plan.Staging);
    CopyTreeAt(
        sites.FromDir.Get(), sites.StagingName, sites.ToDir.Get(), sites.PartialName, plan.Staging,
        sites.Partial,
        [&](const std::string& relative, const struct stat&) {
          Point(callbacks, "copy " + relative);
        },
        [&](std::uint64_t done) {
          if (callbacks.Progress) callbacks.Progress(done, total);
        });
    Point(callbacks, "verify");
    VerifyTreeAt(
        sites.FromDir.Get(), sites.StagingName, sites.ToDir.Get(), sites.PartialName, plan.Staging,
        [&](const std::string& relative, const struct stat& st) {
          manifest[relative] = {st.st_mode & S_IFMT, st.st_ino, st.st_size, st.st_mtim};
        },
        false);
    if (!plan.Manifest.empty()) WriteFileAtomically(plan.Manifest, FormatManifest(manifest), 0600);
    if (callbacks.Journal) callbacks.Journal(TMoveStep::Commit);
    Point(callbacks, "commit");
    if (int code = RenameNoReplace({sites.ToDir.Get(), sites.PartialName, sites.ToDir.Get(),
                                    sites.ToName, sites.Partial, plan.To});
        code != 0)
      throw EInOutError(SystemErrorText("cannot move " + sites.Partial + " to " + plan.To, code),
                        code);
  } catch (const EGrendixError& error) {
    try {
      RemovePartialIfThere(sites);
    } catch (const EGrendixError&) {
      // The move's own failure is the one worth reporting; recovery retries the removal.
    }
    PutBackOrThrow(RenameNoReplace, plan, sites);
    if (!plan.Manifest.empty()) ::unlink(plan.Manifest.c_str());
    // The staging name means nothing to the user: the text names the object's own place.
    std::string text = error.what();
    for (size_t at = text.find(plan.Staging); at != std::string::npos;
         at = text.find(plan.Staging, at + plan.From.size()))
      text.replace(at, plan.Staging.size(), plan.From);
    throw EInOutError(text, 0);
  }
  try {
    if (callbacks.Journal) callbacks.Journal(TMoveStep::Release);
  } catch (const EGrendixError&) {
    // The copy is committed; a journal still at the commit finishes the same release.
  }
  return ReleaseStaging(plan, sites, manifest, callbacks);
}

}  // namespace

int RenameNoReplace(const TRenameAt& r) {
  return ::renameat2(r.FromDir, r.FromName.c_str(), r.ToDir, r.ToName.c_str(), RENAME_NOREPLACE) ==
                 0
             ? 0
             : errno;
}

std::string MoveStepName(TMoveStep step) {
  switch (step) {
    case TMoveStep::Rename:
      return "rename";
    case TMoveStep::Stage:
      return "stage";
    case TMoveStep::Copy:
      return "copy";
    case TMoveStep::Commit:
      return "commit";
    case TMoveStep::Release:
      return "release";
  }
  return "rename";
}

std::optional<TMoveStep> MoveStepFromName(const std::string& name) {
  for (TMoveStep step : {TMoveStep::Rename, TMoveStep::Stage, TMoveStep::Copy, TMoveStep::Commit,
                         TMoveStep::Release})
    if (MoveStepName(step) == name) return step;
  return std::nullopt;
}

std::string PartialName(const std::string& to) {
  return to + ".partial";
}

TFolderMover::TFolderMover(TRenameStep renameStep) : FRenameStep(std::move(renameStep)) {}

TMoveResult TFolderMover::Move(const std::string& from, const std::string& to) const {
  auto [parent, name] = SplitPath(WithoutTrailingSlashes(from));
  return Move({from, to, parent + "/." + name + ".grendix-staging", std::string()});
}

TMoveResult TFolderMover::Move(const TMovePlan& plan, const TMoveCallbacks& callbacks) const {
  if (callbacks.Journal) callbacks.Journal(TMoveStep::Rename);
  Point(callbacks, "rename");
  // Opened only now, after the journal: what was checked must still stand when the move runs.
  const TSites sites = OpenSites(plan);
  int code = RenameOnce(FRenameStep, {sites.FromDir.Get(), sites.FromName, sites.ToDir.Get(),
                                      sites.ToName, plan.From, plan.To});
  if (code == 0) return {};
  if (code != EXDEV)
    throw EInOutError(SystemErrorText("cannot move " + plan.From + " to " + plan.To, code), code);
  return CopyAcross(plan, sites, callbacks);
}

TMoveResult TFolderMover::Recover(const TMovePlan& plan, TMoveStep step, bool& done,
                                  const TMoveCallbacks& callbacks) const {
  const TSites sites = OpenSites(plan);
  const int fromDir = sites.FromDir.Get(), toDir = sites.ToDir.Get();
  struct stat st {};
  switch (step) {
    case TMoveStep::Rename: {
      if (ExistsAt(fromDir, sites.FromName, st)) {
        // The placeholder of a rename without the flag, if the kill came between the two.
        if (ExistsAt(toDir, sites.ToName, st) && S_ISDIR(st.st_mode))
          ::unlinkat(toDir, sites.ToName.c_str(), AT_REMOVEDIR);
        done = false;
        return {};
      }
      if (!ExistsAt(toDir, sites.ToName, st))
        throw EGrendixError("the object is neither at " + plan.From + " nor at " + plan.To);
      done = true;
      return {};
    }
    case TMoveStep::Stage:
    case TMoveStep::Copy:
      RemovePartialIfThere(sites);
      if (ExistsAt(fromDir, sites.StagingName, st)) PutBackOrThrow(RenameNoReplace, plan, sites);
      if (!plan.Manifest.empty()) ::unlink(plan.Manifest.c_str());
      if (!ExistsAt(fromDir, sites.FromName, st))
        throw EGrendixError("the object is not at " + plan.From + " after undoing its copy");
      done = false;
      return {};
    case TMoveStep::Commit:
      if (!ExistsAt(toDir, sites.ToName, st) && ExistsAt(toDir, sites.PartialName, st)) {
        if (int code = RenameNoReplace(
                {toDir, sites.PartialName, toDir, sites.ToName, sites.Partial, plan.To});
            code != 0)
          throw EInOutError(
              SystemErrorText("cannot move " + sites.Partial + " to " + plan.To, code), code);
      }
      [[fallthrough]];
    case TMoveStep::Release: {
      if (!ExistsAt(toDir, sites.ToName, st))
        throw EGrendixError("the committed copy " + plan.To + " is missing");
      done = true;
      if (!ExistsAt(fromDir, sites.StagingName, st)) {
        if (!plan.Manifest.empty()) ::unlink(plan.Manifest.c_str());
        return {true, 0};
      }
      // Without the list of what was copied nothing in the staging folder can be known to be
      // safe to remove: all of it goes back.
      TManifest manifest;
      if (!plan.Manifest.empty() && ::access(plan.Manifest.c_str(), F_OK) == 0)
        manifest = ReadManifest(plan.Manifest);
      return ReleaseStaging(plan, sites, manifest, callbacks);
    }
  }
  done = false;
  return {};
}

}  // namespace grendix
