#pragma once
// Copying an object to another file system, and checking the copy before the original goes.

#include <string>

namespace grendix {

// Copies the object FROM (a folder, a symbolic link or a regular file) to TO, where nothing may
// stand. Links are copied as links and never followed; permission bits and times are kept;
// every file and folder of the copy is flushed to disk. A folder below FROM on another device,
// or a special file (device, pipe, socket), cannot be copied. On any failure the partial copy
// is removed again (TO is left as it was found) and EInOutError is thrown; FROM is never changed.
void CopyTree(const std::string& from, const std::string& to);

// Checks that TO is a faithful copy of FROM: the same names, types and permission bits, the
// same sizes and contents of files, the same link texts. Throws EGrendixError naming the first
// difference.
void VerifyTree(const std::string& from, const std::string& to);

}  // namespace grendix
