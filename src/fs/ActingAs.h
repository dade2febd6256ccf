#pragma once
// Root acting on another user's files does so with that user's rights: a link, a swapped name or
// a path the user wrote then reaches only what the user could reach anyway.

#include <sys/types.h>

#include <vector>

namespace grendix {

// While it lives, the calling thread's file-system user and group are UID and GID, without
// supplementary groups (and so without root's file capabilities); other threads keep theirs.
// Nothing changes when the process is not root or UID is root's. Throws EGrendixError when the
// identity cannot be taken; the destructor gives the thread its own back.
class TActingAs {
 public:
  TActingAs(uid_t uid, gid_t gid);
  ~TActingAs();
  TActingAs(const TActingAs&) = delete;
  TActingAs& operator=(const TActingAs&) = delete;

  // Whether anything changed: the thread acts as another user now.
  bool Active() const { return FActive; }

 private:
  bool FActive = false;
  uid_t FUid = 0;
  gid_t FGid = 0;
  std::vector<gid_t> FGroups;
};

// The owner and group of the folder FD, as the one to act as for what lies in it: root's (0, 0)
// when root owns it.
struct TOwnerIdentity {
  uid_t Uid = 0;
  gid_t Gid = 0;
};
TOwnerIdentity FolderOwner(int fd);

}  // namespace grendix
