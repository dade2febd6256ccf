#pragma once

#include <cstddef>
#include <string>

namespace grendix {

// The whole content of the regular file PATH, which may hold at most MAXBYTES bytes; callers
// that read what someone else wrote state the bound they accept. The file is opened without
// blocking, so a FIFO or a device in its place fails at once instead of hanging the caller.
// Throws EFOpenError when PATH cannot be opened or is no regular file (a folder, FIFO, device,
// socket), and EInOutError when reading fails or the file holds more than MAXBYTES (EFBIG).
std::string ReadFile(const std::string& path, size_t maxBytes);

// The whole content behind the open descriptor FD, read from its start whatever its position,
// under the same bound; NAME is what errors call it. Throws EInOutError as ReadFile does.
std::string ReadFromStart(int fd, const std::string& name, size_t maxBytes);

}  // namespace grendix
