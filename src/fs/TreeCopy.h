#pragma once
// Copying an object to another file system, and checking the copy before the original goes.

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>

namespace grendix {

// Called with each entry's path relative to the object ("." for the object itself) and what
// the walk saw of it. What these throw passes out as it is.
using TTreeEntryCall = std::function<void(const std::string& relative, const struct stat& st)>;

// Copies the object FROM (a folder, a symbolic link or a regular file) to TO, where nothing may
// stand. Links are copied as links and never followed; permission bits and times are kept;
// every file and folder of the copy is flushed to disk. A folder below FROM on another device,
// or a special file (device, pipe, socket), cannot be copied. On any failure the partial copy
// is removed again (TO is left as it was found) and EInOutError is thrown; FROM is never changed.
// COPIED hears of each entry once it stands at TO; BYTES of the bytes copied so far. Anything
// but an EGrendixError thrown by either leaves the partial copy where it is.
void CopyTree(const std::string& from, const std::string& to, const TTreeEntryCall& copied = {},
              const std::function<void(std::uint64_t)>& bytes = {});

// The same for FROMNAME below the open folder FROMDIR and TONAME below TODIR; SHOWNFROM and
// SHOWNTO name them in errors.
void CopyTreeAt(int fromDir, const std::string& fromName, int toDir, const std::string& toName,
                const std::string& shownFrom, const std::string& shownTo,
                const TTreeEntryCall& copied = {},
                const std::function<void(std::uint64_t)>& bytes = {});

// Checks that TO is a faithful copy of FROM: the same names, types and permission bits, the
// same sizes and contents of files, the same link texts. Throws EGrendixError naming the first
// difference. VERIFIED hears of each entry of FROM found faithful, with what was seen of it
// before its contents were compared. Without WHOLESOURCE, entries of FROM that the copy lacks
// (made after their folder was copied) are no difference; every entry of the copy still is
// checked.
void VerifyTree(const std::string& from, const std::string& to, const TTreeEntryCall& verified = {},
                bool wholeSource = true);
void VerifyTreeAt(int fromDir, const std::string& fromName, int toDir, const std::string& toName,
                  const std::string& shownFrom, const TTreeEntryCall& verified = {},
                  bool wholeSource = true);

}  // namespace grendix
