#pragma once

#include <sys/types.h>
#include <time.h>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grendix {

// How a Windows-style path reads on Linux: "\\" and "/" both separate; an "X:" drive prefix and
// a leading separator make it rooted (at the drive root); a relative path counts from the working
// folder, whose own components come first and start at "/". "." and ".." are taken by the text,
// as Windows takes them, never above the start.
struct TFolderPath {
  bool Rooted = false;
  std::string WorkingFolder;            // holds the components of a relative path's start
  std::vector<std::string_view> Parts;  // views into the path or WorkingFolder
};

// PATH with its links and dot components resolved; empty text when it does not exist.
std::string RealPath(const std::string& path);

// Fills OUT from PATH, which must outlive OUT's use. False for empty text, text holding a NUL,
// and a relative path when the working folder is unknown.
bool SplitFolderPath(std::string_view path, TFolderPath& out);

// Whether a Windows-style path names an existing folder on this Linux machine. "\" and "/" both
// separate; an "X:" drive prefix and a leading separator stand for the drive root; a relative
// path counts from the working folder; "." and ".." are taken as Windows takes them, by the
// text, never above the root. Each component is matched exactly first, then without regard to
// case. Symbolic links are followed for the test only.
// Not thread-safe: it keeps a cache of folder listings for the case-insensitive matching.
class TFolderTest {
 public:
  explicit TFolderTest(std::string driveRoot = "/");

  // True when PATH resolves to a folder (through links); empty text, a file, a dangling link
  // or a missing path is not a folder.
  bool IsFolder(const std::string& path) const;

  // The Linux path of a folder IsFolder accepts, with every component as it is on disk; the
  // last component is never resolved through a link, so a link to a folder comes back as the
  // link's own path. nullopt when IsFolder would say false.
  std::optional<std::string> Resolve(const std::string& path) const;

  // The folder "X:" and a leading separator stand for, without a trailing "/" (except "/").
  const std::string& DriveRoot() const { return FDriveRoot; }

 private:
  struct TListing {
    dev_t Device = 0;
    ino_t Inode = 0;
    struct timespec Modified {};
    // A folder changed in the same clock tick as it was listed can change again without its
    // time moving, so such a listing is read afresh every time.
    bool Settled = false;
    // Entry names by their ANSI lower-case form, each list sorted.
    std::map<std::string, std::vector<std::string>> ByLowerName;
  };

  // The on-disk name in folder DIR matching COMPONENT that is a folder (through links).
  std::optional<std::string> MatchComponent(const std::string& dir,
                                            const std::string& component) const;
  const TListing* Listing(const std::string& dir) const;

  std::string FDriveRoot;
  mutable std::map<std::string, TListing> FListings;
};

}  // namespace grendix
