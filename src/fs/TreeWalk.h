#pragma once
// The pieces every walk over an object's tree shares. Each works on descriptors: a directory is
// opened with O_NOFOLLOW relative to its parent, and entries are examined without following
// links, so a symbolic link is only ever looked at, never gone through.
// Failures throw EInOutError with a short text and the errno value.

#include "core/Path.h"
#include "core/UniqueFd.h"

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace grendix {

// Opens the folder PATH itself (following links on the way, as any path look-up does).
TUniqueFd OpenDirectory(const std::string& path);

// Which folder a descriptor holds: the same device and inode is the same folder.
struct TFolderIdentity {
  dev_t Device = 0;
  ino_t Inode = 0;
  bool operator==(const TFolderIdentity&) const = default;
};

TFolderIdentity IdentityOf(int fd, const std::string& shownPath);

// Opens the folder PATH (absolute) from "/" without going through any link, so that a folder
// swapped for a link after PATH was checked is never entered: openat2 with RESOLVE_NO_SYMLINKS
// where the kernel has it, else one component at a time with O_NOFOLLOW. A link on the way
// fails (ELOOP or ENOTDIR). When EXPECTED is given, the folder opened must be that one (EXDEV
// otherwise: a folder put in its place, or another file system mounted over it).
TUniqueFd OpenFolderWithoutLinks(const std::string& path,
                                 const std::optional<TFolderIdentity>& expected = std::nullopt);

// Opens the folder NAME below DIRFD; refuses a symbolic link (O_NOFOLLOW).
TUniqueFd OpenDirectoryAt(int dirFd, const std::string& name, const std::string& shownPath);

// NAME below DIRFD as it is, links not followed.
struct stat StatAt(int dirFd, const std::string& name, const std::string& shownPath);

// The names in the folder DIRFD, "." and ".." left out, sorted bytewise.
std::vector<std::string> DirectoryEntries(int dirFd, const std::string& shownPath);

// Bytes held by the object PATH: the sizes of its regular files and links, links not followed
// and folders on other devices not entered. Best effort: what cannot be read counts 0.
std::uint64_t TreeSize(const std::string& path);

}  // namespace grendix
