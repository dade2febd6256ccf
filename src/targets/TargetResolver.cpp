/*
 * Maps a target's Windows paths to Linux folders below its system drive. A path is found only when
 * it is on the system drive and its real path stays inside the drive root's real path. Locate
 * sorts each path into a TLocation, either live through TFolderTest or through a TFolderSnapshot.
 * The root's real path is computed once, at construction.
 */
#include "targets/TargetResolver.h"

#include "targets/WindowsPath.h"

namespace grendix {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace

// A lower-case letter is stored upper-case, so 'c' and 'C' name the same drive; any other
// character is kept as given.
TTargetResolver::TTargetResolver(std::string driveRoot, char systemDrive)
    : FTest(std::move(driveRoot)),
      FSystemDrive(systemDrive >= 'a' && systemDrive <= 'z'
                       ? static_cast<char>(systemDrive - 'a' + 'A')
                       : systemDrive),
      FRealRoot(RealPath(FTest.DriveRoot())) {}

bool TTargetResolver::OnSystemDrive(const std::string& windowsPath) const {
  if (std::optional<char> drive = DriveLetter(windowsPath)) return *drive == FSystemDrive;
  // Without a drive letter, only a path starting with exactly one separator counts. "\Foo" does;
  // "\\server\share", "Foo" and "" do not.
  return !windowsPath.empty() && IsSeparator(windowsPath[0]) &&
         !(windowsPath.size() > 1 && IsSeparator(windowsPath[1]));
}

TLocation TTargetResolver::Contained(const std::optional<TFolderSnapshot::TFound>& found,
                                     std::string* linuxPath) const {
  if (!found) return lcMissing;
  // Links are followed for the test, so the folder must still lie inside the root once they are.
  const std::string& real = found->Real;
  if (FRealRoot.empty() || real.empty()) return lcMissing;
  // The root must be followed by '/', so "/mnt/win" does not contain "/mnt/windows". A root of "/"
  // contains every absolute path.
  bool inside = real == FRealRoot || (real.size() > FRealRoot.size() &&
                                      real.compare(0, FRealRoot.size(), FRealRoot) == 0 &&
                                      (FRealRoot == "/" || real[FRealRoot.size()] == '/'));
  if (!inside) return lcOutsideRoot;
  // LINUXPATH gets the path as looked up, not its real path, and only for lcFolder.
  if (linuxPath) *linuxPath = found->Path;
  return lcFolder;
}

TLocation TTargetResolver::Locate(const std::string& windowsPath, std::string* linuxPath) const {
  if (!OnSystemDrive(windowsPath)) return lcNotOnSystemDrive;
  std::optional<std::string> found = FTest.Resolve(windowsPath);
  if (!found) return lcMissing;
  std::string real = RealPath(*found);
  return Contained(TFolderSnapshot::TFound{std::move(*found), std::move(real)}, linuxPath);
}

TLocation TTargetResolver::Locate(const std::string& windowsPath, const TFolderSnapshot& snapshot,
                                  std::string* linuxPath) const {
  if (!OnSystemDrive(windowsPath)) return lcNotOnSystemDrive;
  return Contained(snapshot.Find(windowsPath), linuxPath);
}

std::optional<TFolderSnapshot::TPlace> TTargetResolver::Reach(
    const std::string& windowsPath, const TFolderSnapshot& snapshot) const {
  if (!OnSystemDrive(windowsPath)) return std::nullopt;
  return snapshot.Reach(windowsPath);
}

TLocation TTargetResolver::Locate(const TFolderSnapshot::TPlace& place,
                                  std::span<const std::string_view> parts,
                                  const TFolderSnapshot& snapshot, std::string* linuxPath) const {
  // No drive check is made here; PLACE is taken as already on the system drive.
  return Contained(snapshot.Find(place, parts), linuxPath);
}

std::optional<std::string> TTargetResolver::Resolve(const std::string& windowsPath) const {
  std::string linuxPath;
  if (Locate(windowsPath, &linuxPath) != lcFolder) return std::nullopt;
  return linuxPath;
}

}  // namespace grendix
