#pragma once
// Windows paths of a scan target to folders on this machine, never outside the target.

#include "platform/FolderSnapshot.h"
#include "platform/FolderTest.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace grendix {

enum TLocation : unsigned char {
  lcFolder,
  lcMissing,
  // On another drive, a share, or relative to a working folder the target does not have.
  lcNotOnSystemDrive,
  // Exists, but only through a link that leads out of the target's root.
  lcOutsideRoot,
};

class TTargetResolver {
 public:
  // DRIVEROOT is the Linux folder of the target's system drive, whose letter is SYSTEMDRIVE.
  TTargetResolver(std::string driveRoot, char systemDrive);

  // Where WINDOWSPATH lies; for lcFolder, LINUXPATH gets its path with every component in the
  // case it has on disk. "X:" paths on the system drive and paths from the drive's root
  // ("\Foo") are looked up; nothing else is.
  TLocation Locate(const std::string& windowsPath, std::string* linuxPath = nullptr) const;
  std::optional<std::string> Resolve(const std::string& windowsPath) const;
  // The same, with the folders looked up in SNAPSHOT (made on DriveRoot()) as a scan does.
  TLocation Locate(const std::string& windowsPath, const TFolderSnapshot& snapshot,
                   std::string* linuxPath) const;

  // Where a scan's paths below WINDOWSPATH start in SNAPSHOT; nullopt where Locate would find
  // nothing below it. WINDOWSPATH must have two characters at least, so that what follows it
  // cannot change how it starts.
  std::optional<TFolderSnapshot::TPlace> Reach(const std::string& windowsPath,
                                               const TFolderSnapshot& snapshot) const;
  // Locate of the path PLACE was reached by followed by PARTS (single names, not "." or "..").
  TLocation Locate(const TFolderSnapshot::TPlace& place, std::span<const std::string_view> parts,
                   const TFolderSnapshot& snapshot, std::string* linuxPath) const;

  const std::string& DriveRoot() const { return FTest.DriveRoot(); }
  char SystemDrive() const { return FSystemDrive; }

 private:
  bool OnSystemDrive(const std::string& windowsPath) const;
  TLocation Contained(const std::optional<TFolderSnapshot::TFound>& found,
                      std::string* linuxPath) const;

  TFolderTest FTest;
  char FSystemDrive;
  std::string FRealRoot;
};

}  // namespace grendix
