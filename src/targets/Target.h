#pragma once
// A scan target other than the host: a Windows installation (its system drive) or a Wine
// prefix. Opening one reads its registry once; it then yields its profiles, and each profile
// one SystemFolders per registry view whose values come from that registry, with the standard
// layout standing in for what is missing. Only the system drive (a prefix's drive_c) is ever
// looked at.

#include "targets/RegistryView.h"
#include "targets/TargetResolver.h"
#include "targets/TargetSystemFolders.h"

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace grendix {

enum TTargetKind : unsigned char { tkWindows, tkWine };

// A 64-bit installation has both; a 32-bit program's tokens see the 32-bit one.
enum TRegistryBits : unsigned char { rb32, rb64 };

struct TTargetProfile {
  std::string Name;         // the profile folder's name
  std::string Sid;          // empty for a profile found by its folder alone
  std::string Folder;       // as a Windows path on the target
  std::string LinuxFolder;  // on this machine, in the case it has on disk
};

class TTarget {
 public:
  // DIR is the installation's system drive. Throws EGrendixError when DIR is not a folder; a
  // missing or damaged hive is a warning, never an error.
  static std::unique_ptr<TTarget> OpenWindows(const std::string& dir);
  // Throws EGrendixError when PREFIX has no drive_c folder.
  static std::unique_ptr<TTarget> OpenWine(const std::string& prefix);

  TTargetKind Kind() const { return FKind; }
  const std::string& Path() const { return FPath; }
  // "Windows installation DIR" or "Wine prefix PREFIX", for the log's "Target:" line.
  std::string Description() const;
  bool Is64Bit() const { return FIs64Bit; }
  // Whether the profiles follow the "Documents and Settings" layout.
  bool OldLayout() const { return FOldLayout; }
  // The views to scan: the 32-bit one first, then on a 64-bit target the 64-bit one.
  std::vector<TRegistryBits> Views() const;

  const std::vector<TTargetProfile>& Profiles() const { return FProfiles; }
  const TTargetFolderValues& Values(size_t profile, TRegistryBits view) const;
  std::unique_ptr<TTargetSystemFolders> Folders(size_t profile, TRegistryBits view) const;

  // Expanded paths to folders on this machine; see TTargetResolver.
  const TTargetResolver& Resolver() const { return *FResolver; }

  // What the scan log should say about this target: fallbacks taken and values not followed,
  // each once.
  const std::vector<std::string>& Warnings() const { return FWarnings; }

 private:
  TTarget() = default;

  void Warn(const std::string& text);
  std::optional<std::string> Machine(const std::string& key, const std::string& name) const;
  std::string StandardProfilesFolder() const;
  void DetectSystemRoot(const std::string& windowsFolderName);
  void FindProfiles(const std::shared_ptr<const TRegistryView>& wineUser);
  void AddProfilesFromFolders(const std::shared_ptr<const TRegistryView>& wineUser);
  void AttachUserRegistry(size_t profile, const std::shared_ptr<const TRegistryView>& wineUser);
  TTargetFolderValues ComputeValues(size_t profile, TRegistryBits view);
  void CheckValue(const std::string& label, const std::string& value);
  void ComputeAllValues();

  TTargetKind FKind = tkWindows;
  std::string FPath;
  bool FIs64Bit = false;
  bool FOldLayout = false;
  std::string FSystemRoot;
  char FSystemDrive = 'C';
  std::unique_ptr<TTargetResolver> FResolver;
  std::shared_ptr<const TRegistryView> FMachine;
  std::vector<TTargetProfile> FProfiles;
  std::vector<std::shared_ptr<const TRegistryView>> FUsers;  // per profile; null: none
  std::vector<std::array<TTargetFolderValues, 2>> FValues;   // per profile, by TRegistryBits
  std::vector<std::string> FWarnings;
  std::set<std::string> FWarned;
};

}  // namespace grendix
