#pragma once

#include <sys/types.h>

#include <string>

namespace grendix {

// Deletes PATH and, when it is a folder, everything below it. The walk never follows a symbolic
// link (a link is unlinked, its target is left alone) and never leaves DEVICE: PATH itself must
// lie on DEVICE, and a folder below it on another device (a mount point) stops the walk.
// Folders that their owner may not list or change are opened up for the owner first.
// Stops at the first failure and throws EInOutError; what was not reached stays in place.
void RemoveTree(const std::string& path, dev_t device);
// The same for NAME below the open folder PARENTFD; SHOWNPATH names it in errors.
void RemoveTreeAt(int parentFd, const std::string& name, dev_t device,
                  const std::string& shownPath);

}  // namespace grendix
