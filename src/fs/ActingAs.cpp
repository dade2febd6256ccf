#include "fs/ActingAs.h"

#include "core/Errors.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace grendix {
namespace {

// The raw calls: the C library's own setgroups changes every thread of the process.
void SetThreadGroups(const std::vector<gid_t>& groups) {
  if (::syscall(SYS_setgroups, groups.size(), groups.empty() ? nullptr : groups.data()) != 0)
    throw EGrendixError(std::string("cannot set this thread's groups: ") + std::strerror(errno));
}

// setfsuid and setfsgid report no failure but answer the identity in force before the call:
// asking a second time with the same value tells whether it took.
void SetThreadFileSystemIds(uid_t uid, gid_t gid) {
  ::syscall(SYS_setfsgid, gid);
  ::syscall(SYS_setfsuid, uid);
  if (static_cast<uid_t>(::syscall(SYS_setfsuid, uid)) != uid ||
      static_cast<gid_t>(::syscall(SYS_setfsgid, gid)) != gid)
    throw EGrendixError("cannot act as user " + std::to_string(uid));
}

}  // namespace

TActingAs::TActingAs(uid_t uid, gid_t gid) : FUid(::geteuid()), FGid(::getegid()) {
  if (FUid != 0 || uid == 0) return;
  const int count = ::getgroups(0, nullptr);
  if (count > 0) {
    FGroups.resize(static_cast<size_t>(count));
    FGroups.resize(static_cast<size_t>(::getgroups(count, FGroups.data())));
  }
  SetThreadGroups({});
  try {
    SetThreadFileSystemIds(uid, gid);
  } catch (...) {
    SetThreadFileSystemIds(FUid, FGid);
    SetThreadGroups(FGroups);
    throw;
  }
  FActive = true;
}

TActingAs::~TActingAs() {
  if (!FActive) return;
  try {
    SetThreadFileSystemIds(FUid, FGid);
    SetThreadGroups(FGroups);
  } catch (const EGrendixError&) {
    // Going back to root's own identity cannot fail for root: nothing sensible is left to do.
    std::terminate();
  }
}

TOwnerIdentity FolderOwner(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    throw EGrendixError(std::string("cannot examine a folder: ") + std::strerror(errno));
  return {st.st_uid, st.st_gid};
}

}  // namespace grendix
