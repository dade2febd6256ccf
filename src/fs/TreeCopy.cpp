/*
 * Copies an object to another place and checks the copy, always working relative to open
 * parent-folder descriptors. CopyTreeAt refuses when something already stands at TO. It then has
 * TCopier walk the source depth first, creating each entry, reporting bytes and finished entries,
 * and flushing each file and folder. On an EGrendixError it removes whatever it created before
 * rethrowing. VerifyTreeAt walks source and copy side by side with TVerifier, comparing kind,
 * permission bits, sizes, contents, link texts and folder listings. Both classes lean on the same
 * readers and on the sorted listings of DirectoryEntries.
 */
#include "fs/TreeCopy.h"

#include "core/Errors.h"
#include "fs/TreeRemoval.h"
#include "fs/TreeWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

namespace grendix {
namespace {

// Size of one read or write while copying, and of each of the verifier's two comparison buffers.
constexpr size_t ChunkSize = 64 * 1024;
// Set-user-ID, set-group-ID, sticky and the nine rwx bits; the file-type bits are masked off so
// fchmod and the comparisons see only permissions.
constexpr mode_t PermissionBits = 07777;

// The root's relative path is ".", so its children carry no "./" prefix: Child(".", "a") gives "a"
// and Child("a", "b") gives "a/b".
std::string Child(const std::string& relative, const std::string& name) {
  return relative == "." ? name : relative + "/" + name;
}

[[noreturn]] void ThrowSystem(const std::string& what, int code) {
  throw EInOutError(SystemErrorText(what, code), code);
}

// readlinkat neither terminates nor reports truncation, so a result that fills the buffer may be
// cut short. The buffer then doubles (256, 512, ...) until the text fits with room to spare.
std::string ReadLinkAt(int dirFd, const std::string& name, const std::string& shown) {
  std::string target(256, '\0');
  for (;;) {
    ssize_t length = ::readlinkat(dirFd, name.c_str(), target.data(), target.size());
    if (length < 0) ThrowSystem("cannot read the link " + shown, errno);
    if (static_cast<size_t>(length) < target.size()) {
      target.resize(static_cast<size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

// Reads up to SIZE bytes; fewer only at the end of the file.
size_t ReadFull(int fd, char* buffer, size_t size, const std::string& shown) {
  // Reads are gathered until SIZE or end of file, so CompareContents always compares chunks taken
  // from the same offsets in both files.
  size_t done = 0;
  while (done < size) {
    ssize_t got = ::read(fd, buffer + done, size - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowSystem("cannot read " + shown, errno);
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

// A write may take only part of the buffer; the rest is written from where it stopped, and EINTR
// is retried.
void WriteFull(int fd, const char* buffer, size_t size, const std::string& shown) {
  while (size > 0) {
    ssize_t put = ::write(fd, buffer, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      ThrowSystem("cannot write " + shown, errno);
    }
    buffer += put;
    size -= static_cast<size_t>(put);
  }
}

// Runs after all writes (or after a folder's entries are added), since writing changes the
// modification time. fsync makes the data durable before the original can be removed.
void FinishFile(int fd, const struct stat& source, const std::string& shown) {
  const struct timespec times[2] = {source.st_atim, source.st_mtim};
  if (::fchmod(fd, source.st_mode & PermissionBits) != 0 || ::futimens(fd, times) != 0 ||
      ::fsync(fd) != 0)
    ThrowSystem("cannot finish " + shown, errno);
}

// Carries the source root's device, the caller's callbacks and a running byte count across the
// whole recursive copy.
class TCopier {
 public:
  TCopier(dev_t device, const TTreeEntryCall& copied,
          const std::function<void(std::uint64_t)>& bytes)
      : FDevice(device), FCopied(copied), FBytes(bytes) {}

  // The root is created before anything below it, so any creation at all means the root at the
  // target is this copy's own.
  bool CreatedAny() const { return FCreatedAny; }

  // Depth first: a folder's COPIED call comes only after everything below it was copied. An
  // exception skips the call for the failing entry and all its ancestors.
  void CopyEntry(int fromDir, const std::string& fromName, int toDir, const std::string& toName,
                 const std::string& shownFrom, const std::string& shownTo,
                 const std::string& relative) {
    // Stats without following a link, so a link is copied as a link.
    struct stat st = StatAt(fromDir, fromName, shownFrom);
    if (S_ISLNK(st.st_mode)) {
      std::string target = ReadLinkAt(fromDir, fromName, shownFrom);
      // symlinkat fails with EEXIST when anything stands at the name, so nothing is replaced.
      if (::symlinkat(target.c_str(), toDir, toName.c_str()) != 0)
        ThrowSystem("cannot create " + shownTo, errno);
      FCreatedAny = true;
      const struct timespec times[2] = {st.st_atim, st.st_mtim};
      ::utimensat(toDir, toName.c_str(), times,
                  AT_SYMLINK_NOFOLLOW);  // times of a link: nice to have
    } else if (S_ISREG(st.st_mode)) {
      CopyFile(fromDir, fromName, st, toDir, toName, shownFrom, shownTo);
    } else if (S_ISDIR(st.st_mode)) {
      // Stops at mount points. The root passes trivially, since its own device is the reference.
      if (st.st_dev != FDevice) throw EInOutError(shownFrom + " is on another device", EXDEV);
      // 0700 lets the owner add entries and open the folder whatever the source's mode; the real
      // mode comes from FinishFile after the entries.
      if (::mkdirat(toDir, toName.c_str(), 0700) != 0)
        ThrowSystem("cannot create " + shownTo, errno);
      FCreatedAny = true;
      TUniqueFd from = OpenDirectoryAt(fromDir, fromName, shownFrom);
      TUniqueFd to = OpenDirectoryAt(toDir, toName, shownTo);
      // Entries come sorted, so a copy always proceeds in the same order.
      for (const std::string& name : DirectoryEntries(from.Get(), shownFrom))
        CopyEntry(from.Get(), name, to.Get(), name, shownFrom + "/" + name, shownTo + "/" + name,
                  Child(relative, name));
      // Modes and times last: a read-only folder must still take its entries, and adding them
      // changes the folder's times.
      FinishFile(to.Get(), st, shownTo);
    } else {
      // Devices, pipes and sockets end the copy before COPIED hears of them.
      throw EInOutError("cannot copy the special file " + shownFrom, EINVAL);
    }
    if (FCopied) FCopied(relative, st);
  }

 private:
  void CopyFile(int fromDir, const std::string& fromName, const struct stat& st, int toDir,
                const std::string& toName, const std::string& shownFrom,
                const std::string& shownTo) {
    // O_NOFOLLOW makes the open fail instead of copying a link's target when the file was swapped
    // for a link after the stat.
    int in = ::openat(fromDir, fromName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) ThrowSystem("cannot open " + shownFrom, errno);
    TUniqueFd from(in);
    // O_EXCL never opens an existing file; 0600 keeps the copy owner-only until FinishFile sets
    // the source's bits.
    int out =
        ::openat(toDir, toName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) ThrowSystem("cannot create " + shownTo, errno);
    // Set only after a successful create, so cleanup never removes something this copy did not
    // make.
    FCreatedAny = true;
    TUniqueFd to(out);
    std::array<char, ChunkSize> buffer;
    for (;;) {
      size_t got = ReadFull(from.Get(), buffer.data(), buffer.size(), shownFrom);
      if (got == 0) break;
      WriteFull(to.Get(), buffer.data(), got, shownTo);
      // Counted across the whole tree: files of 100 and 70000 bytes report 100, then 65636, then
      // 70100.
      FDone += got;
      if (FBytes) FBytes(FDone);
    }
    FinishFile(to.Get(), st, shownTo);
  }

  dev_t FDevice;
  // Held by reference: the copier must not outlive the callbacks passed to CopyTreeAt.
  const TTreeEntryCall& FCopied;
  const std::function<void(std::uint64_t)>& FBytes;
  std::uint64_t FDone = 0;
  bool FCreatedAny = false;
};

// Side A is the source and side B the copy. WHOLESOURCE decides whether a folder's listings must
// match exactly or the copy's need only be a subset.
class TVerifier {
 public:
  TVerifier(const TTreeEntryCall& verified, bool wholeSource)
      : FVerified(verified), FWholeSource(wholeSource) {}

  // VERIFIED hears of a folder only after everything below it passed, and it gets A's stat from
  // before the contents were read.
  void Compare(int aDir, const std::string& aName, int bDir, const std::string& bName,
               const std::string& shown, const std::string& relative) {
    struct stat a = StatAt(aDir, aName, shown);
    struct stat b = StatAt(bDir, bName, shown);
    if ((a.st_mode & S_IFMT) != (b.st_mode & S_IFMT)) Differ(shown, "the kind of entry differs");
    if (S_ISLNK(a.st_mode)) {
      if (ReadLinkAt(aDir, aName, shown) != ReadLinkAt(bDir, bName, shown))
        Differ(shown, "the link text differs");
      if (FVerified) FVerified(relative, a);
      return;  // a link's own permission bits mean nothing on Linux
    }
    if ((a.st_mode & PermissionBits) != (b.st_mode & PermissionBits))
      Differ(shown, "the permissions differ");
    if (S_ISREG(a.st_mode)) {
      // The cheap size test rules out most differing files before their contents are read.
      if (a.st_size != b.st_size) Differ(shown, "the size differs");
      CompareContents(aDir, aName, bDir, bName, shown);
    } else if (S_ISDIR(a.st_mode)) {
      TUniqueFd aFd = OpenDirectoryAt(aDir, aName, shown);
      TUniqueFd bFd = OpenDirectoryAt(bDir, bName, shown);
      std::vector<std::string> sourceNames = DirectoryEntries(aFd.Get(), shown);
      std::vector<std::string> names = DirectoryEntries(bFd.Get(), shown);
      // Both listings are sorted, as std::includes needs. With source {a,b,c}, copy {a,c} passes
      // only without WHOLESOURCE; copy {a,d} fails either way.
      if (FWholeSource
              ? names != sourceNames
              : !std::includes(sourceNames.begin(), sourceNames.end(), names.begin(), names.end()))
        Differ(shown, "the folder's entries differ");
      // Recurses over the copy's names, so entries only the source has are never visited.
      for (const std::string& name : names)
        Compare(aFd.Get(), name, bFd.Get(), name, shown + "/" + name, Child(relative, name));
    }
    if (FVerified) FVerified(relative, a);
  }

 private:
  [[noreturn]] static void Differ(const std::string& shown, const std::string& what) {
    throw EGrendixError("the copy of " + shown + " is not faithful: " + what);
  }

  // Because ReadFull is short only at end of file, the two reads stay aligned. A file that grew
  // after the size test shows up as unequal lengths.
  void CompareContents(int aDir, const std::string& aName, int bDir, const std::string& bName,
                       const std::string& shown) {
    TUniqueFd a(::openat(aDir, aName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    TUniqueFd b(::openat(bDir, bName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!a.Valid() || !b.Valid()) ThrowSystem("cannot open " + shown, errno);
    for (;;) {
      size_t gotA = ReadFull(a.Get(), FBufferA.data(), FBufferA.size(), shown);
      size_t gotB = ReadFull(b.Get(), FBufferB.data(), FBufferB.size(), shown);
      if (gotA != gotB || std::memcmp(FBufferA.data(), FBufferB.data(), gotA) != 0)
        Differ(shown, "the contents differ");
      // Both sides reached their end at the same point with equal bytes.
      if (gotA == 0) return;
    }
  }

  const TTreeEntryCall& FVerified;
  bool FWholeSource;
  // Kept as members so the recursion does not put 128 KiB on the stack per level; the verifier
  // itself lives on the heap.
  std::array<char, ChunkSize> FBufferA;
  std::array<char, ChunkSize> FBufferB;
};

}  // namespace

// The parent folders are opened by plain path, so links in the parents are followed; only the last
// component is handled link-free.
void CopyTree(const std::string& from, const std::string& to, const TTreeEntryCall& copied,
              const std::function<void(std::uint64_t)>& bytes) {
  auto [fromParent, fromName] = SplitPath(from);
  auto [toParent, toName] = SplitPath(to);
  TUniqueFd fromDir = OpenDirectory(fromParent);
  TUniqueFd toDir = OpenDirectory(toParent);
  CopyTreeAt(fromDir.Get(), fromName, toDir.Get(), toName, from, to, copied, bytes);
}

void CopyTreeAt(int fromDir, const std::string& fromName, int toDir, const std::string& toName,
                const std::string& from, const std::string& to, const TTreeEntryCall& copied,
                const std::function<void(std::uint64_t)>& bytes) {
  // Stat FROM first: a missing source fails before anything is created.
  struct stat source = StatAt(fromDir, fromName, from);
  struct stat place {};
  // An early refusal only; each create (O_EXCL, mkdirat, symlinkat) still fails if something
  // appears at TO later.
  if (::fstatat(toDir, toName.c_str(), &place, AT_SYMLINK_NOFOLLOW) == 0)
    throw EInOutError(SystemErrorText("cannot copy to " + to, EEXIST), EEXIST);
  TCopier copier(source.st_dev, copied, bytes);
  try {
    copier.CopyEntry(fromDir, fromName, toDir, toName, from, to, ".");
    // Flushing TO's parent makes the new name itself durable.
    if (::fsync(toDir) != 0) ThrowSystem("cannot flush " + SplitPath(to).first, errno);
  } catch (const EGrendixError&) {
    // Only a copy of our own is removed: something that came to stand at TO in the meantime
    // made the first create fail, and then nothing was created.
    struct stat made {};
    // Nothing created means the failure came at the first create, and whatever stands at TO is not
    // ours.
    if (copier.CreatedAny() && ::fstatat(toDir, toName.c_str(), &made, AT_SYMLINK_NOFOLLOW) == 0) {
      try {
        // The device is taken from the copy just made, so the removal stays on that file system.
        RemoveTreeAt(toDir, toName, made.st_dev, to);
      } catch (const EGrendixError&) {
        // The copy's own failure is the one worth reporting.
      }
    }
    // Only EGrendixError is caught; anything else leaves the partial copy in place.
    throw;
  }
}

void VerifyTree(const std::string& from, const std::string& to, const TTreeEntryCall& verified,
                bool wholeSource) {
  auto [fromParent, fromName] = SplitPath(from);
  auto [toParent, toName] = SplitPath(to);
  TUniqueFd fromDir = OpenDirectory(fromParent);
  TUniqueFd toDir = OpenDirectory(toParent);
  // FROM's path is passed only for error messages, and it is the name every difference reports.
  VerifyTreeAt(fromDir.Get(), fromName, toDir.Get(), toName, from, verified, wholeSource);
}

void VerifyTreeAt(int fromDir, const std::string& fromName, int toDir, const std::string& toName,
                  const std::string& from, const TTreeEntryCall& verified, bool wholeSource) {
  // Heap allocation keeps the verifier's two chunk buffers off the stack.
  auto verifier = std::make_unique<TVerifier>(verified, wholeSource);
  verifier->Compare(fromDir, fromName, toDir, toName, from, ".");
}

}  // namespace grendix
