#pragma once
// The pieces every walk over an object's tree shares. Each works on descriptors: a directory is
// opened with O_NOFOLLOW relative to its parent, and entries are examined without following
// links, so a symbolic link is only ever looked at, never gone through.
// Failures throw EInOutError with a short text and the errno value.

#include "core/Path.h"
#include "core/UniqueFd.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace grendix {

// Opens the folder PATH itself (following links on the way, as any path look-up does).
TUniqueFd OpenDirectory(const std::string& path);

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
