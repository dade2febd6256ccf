#pragma once
// A scan target other than the host: a Windows installation (its system drive) or a Wine
// prefix. Opening one reads its registry once; it then yields its profiles, and each profile
// one SystemFolders per registry view whose values come from that registry, with the standard
// layout standing in for what is missing. Only the system drive (a prefix's drive_c) is ever
// looked at.

#include "targets/Machine.h"
#include "targets/RegistryView.h"
#include "targets/TargetResolver.h"
#include "targets/TargetSystemFolders.h"
#include "targets/WindowsPath.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace grendix {

class TTarget : public TMachine {
 public:
  // DIR is the installation's system drive. Throws EGrendixError when DIR is not a folder, has
  // no Windows (or WINNT) folder, or its Windows, Users or Documents and Settings folder leads
  // outside it; a missing, damaged or unsafe hive (a link out of DIR, no regular file) is a
  // warning, never an error: the standard layout stands in, with every folder below the
  // profiles folder taken for a profile.
  static std::unique_ptr<TTarget> OpenWindows(const std::string& dir);
  // Throws EGrendixError when PREFIX has no drive_c folder or its drive_c leads outside it.
  static std::unique_ptr<TTarget> OpenWine(const std::string& prefix);

  TMachineKind Kind() const override { return FKind; }
  const std::string& Path() const override { return FPath; }
  // "Windows installation DIR" or "Wine prefix PREFIX", for the log's "Target:" line.
  std::string Description() const override;
  bool Is64Bit() const override { return FIs64Bit; }
  // Whether the profiles follow the "Documents and Settings" layout.
  bool OldLayout() const { return FOldLayout; }
  // The views to scan: the 32-bit one first, then on a 64-bit target the 64-bit one.
  std::vector<TRegistryBits> Views() const override;

  const std::vector<TMachineProfile>& Profiles() const override { return FProfiles; }
  // No profile could be used: one pass of the machine's own folders stands in for the profiles,
  // its per-user folders at a path that is none on the target (pass 0 of Values and Folders).
  bool MachineOnly() const { return FProfiles.empty(); }
  // Passes of a search: one per profile, or the machine's alone.
  size_t PassCount() const { return FValues.size(); }
  // Neither a profile nor any of the machine's own folders: a scan would see nothing of it, and
  // must not call it clean.
  bool NothingScannable() const { return FNothingScannable; }
  const TTargetFolderValues& Values(size_t pass, TRegistryBits view) const;
  std::unique_ptr<SystemFolders> Folders(size_t pass, TRegistryBits view) const override;
  std::optional<std::string> Resolve(const std::string& windowsPath) const override {
    return FResolver->Resolve(windowsPath);
  }
  std::unique_ptr<TFolderSearch> NewFolderSearch() override;
  // Canonical, without repeats; computed once.
  std::vector<std::string> KnownFolders() override;
  // Besides the known folders themselves: the drive root, the profiles folder, each profile's
  // folder, Windows, the Program Files folders and ProgramData, canonical.
  std::vector<std::string> ProtectedFolders() override;

  // Expanded paths to folders on this machine; see TTargetResolver.
  const TTargetResolver& Resolver() const { return *FResolver; }

  // What the scan log should say about this target: fallbacks taken and values not followed,
  // each once.
  const std::vector<std::string>& Warnings() const override { return FWarnings; }

 private:
  TTarget() = default;

  void Warn(const std::string& text);
  // Whether the registry file PATH may be read: it exists, is a regular file and lies inside
  // the target; if so, returns its canonical path. Otherwise warns once, "WHAT is missing:
  // FALLBACK" or why it is not read, and returns nullopt.
  std::optional<std::string> UsableRegistryFile(const std::optional<std::string>& path,
                                                const std::string& what,
                                                const std::string& fallback);
  void Finish();
  std::optional<std::string> Machine(const std::string& key, const std::string& name) const;
  // Whether the SOFTWARE hive has the keys of a 64-bit Windows.
  bool HasWow64Keys() const;
  std::string StandardProfilesFolder() const;
  void DetectSystemRoot(const std::string& windowsFolderName);
  void FindProfiles(const std::shared_ptr<const TRegistryView>& wineUser);
  // Each folder below the profiles folder but the shared ones, or with WITHHIVEONLY those that
  // hold an NTUSER.DAT.
  void AddProfilesFromFolders(const std::shared_ptr<const TRegistryView>& wineUser,
                              bool withHiveOnly);
  void AttachUserRegistry(size_t profile, const std::shared_ptr<const TRegistryView>& wineUser);
  // What a view's values and variables are before a profile adds its own.
  struct TViewValues {
    TTargetFolderValues Values;
    TVariables Variables;
  };
  // A profile's own folder values as its registry has them, the same in every view.
  struct TUserStrings {
    std::array<std::optional<std::string>, 13> Folders;  // in the order of the user folders
    std::optional<std::string> Temp;
  };
  TViewValues ComputeMachineValues(TRegistryBits view);
  static TUserStrings ReadUserStrings(const TRegistryView* user);
  TTargetFolderValues ComputeValues(const TViewValues& machine, const TMachineProfile* profile,
                                    const TUserStrings& user);
  // Where WINDOWSPATH lies, as the target is opened: each of its folders is listed once for
  // every profile's checks, not once a profile.
  TLocation LocateWhileOpening(const std::string& windowsPath, std::string* linuxPath = nullptr);
  // PROFILES: LABEL names the profile whose values are being computed.
  void CheckValue(const std::string& label, const std::string& value, bool profiles = false);
  void ComputeAllValues();

  TMachineKind FKind = mkWindows;
  std::string FPath;
  std::string FRealPath;  // FPath canonical: registry files must lie inside it
  bool FIs64Bit = false;
  bool FOldLayout = false;
  std::string FSystemRoot;
  char FSystemDrive = 'C';
  std::unique_ptr<TTargetResolver> FResolver;
  std::unique_ptr<TFolderSnapshot> FOpening;  // while the target is opened
  std::shared_ptr<const TRegistryView> FMachine;
  std::vector<TMachineProfile> FProfiles;
  std::vector<std::shared_ptr<const TRegistryView>> FUsers;  // per pass; null: none
  std::vector<TUserStrings> FUserStrings;  // per profile, until the values are computed
  std::vector<std::array<TTargetFolderValues, 2>> FValues;  // per pass, by TRegistryBits
  std::vector<std::string> FWarnings;
  std::unordered_set<std::string> FWarned;
  std::unordered_set<std::string> FChecked;         // label and value of CheckValue's, once each
  std::unordered_set<std::string> FProfileChecked;  // the same for the profile being computed
  bool FNothingScannable = false;
  std::optional<std::vector<std::string>> FKnownFolders;
};

}  // namespace grendix
