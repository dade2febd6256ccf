#pragma once

#include <sys/types.h>
#include <string>
#include <string_view>

namespace grendix {

// Writes all of BYTES to FD at its position; false, with errno saying why, when it cannot.
bool WriteAll(int fd, std::string_view bytes);

// Every file the program writes goes through here: the bytes go to a temporary file beside
// PATH, are flushed to disk and then renamed over PATH, so a reader sees the old file or the
// new one and never half of either. MODE is filtered by the umask as open(2) does.
// Throws EFCreateError(PATH) on any failure; the old file is then untouched and no temporary
// file is left behind.
void WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode = 0666);

// For a file the user named for output: a regular file (or none yet) is written atomically as
// above; anything else (a link to a terminal or a pipe, a device, a FIFO) is written through,
// never replaced. A link to a regular file replaces the file it leads to.
void WriteOutputFile(const std::string& path, std::string_view bytes);

// Whether WriteOutputFile could write PATH as things stand now, without writing anything: a
// regular file (or none yet) needs its folder writable, anything else to be writable itself,
// and a folder never is. Throws EFCreateError(PATH) with the reason when it could not.
void CheckOutputFile(const std::string& path);

// Removes the temporary files that writes of PATH left behind when the program was killed
// midway. Only for files one process writes at a time: another's write in progress would fail.
void RemoveLeftoverTemporaries(const std::string& path);

}  // namespace grendix
