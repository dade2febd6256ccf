/*
 * Builds a scan target from a Windows installation or a Wine prefix on disk. It checks the
 * folder's layout, reads the machine registry (the SOFTWARE hive or system.reg) and each profile's
 * user registry, and computes, for each profile and each registry view, the folder values that
 * path templates expand to. OpenWindows and OpenWine each set kind, paths, bitness and system
 * root, then create the resolver and a folder snapshot, find the profiles and call Finish. Finish
 * computes every value and drops the snapshot, so locating through it works only while opening.
 * KnownFolders and ProtectedFolders turn the computed values into canonical Linux folders. Each
 * distinct warning is kept once, in the order first given.
 */
#include "targets/Target.h"

#include "core/AnsiText.h"
#include "core/Errors.h"
#include "core/Path.h"
#include "database/PathTemplate.h"
#include "targets/HiveRegistry.h"
#include "targets/TargetSearch.h"
#include "targets/WindowsPath.h"
#include "targets/WineRegistry.h"

#include <sys/stat.h>

#include <algorithm>
#include <unordered_set>

namespace grendix {
namespace {

// Key paths begin with "Software", as keys do in Wine's system.reg; the SOFTWARE hive is opened
// under that name below, so one path serves both stores.
constexpr const char* CurrentVersionKey = "Software\\Microsoft\\Windows\\CurrentVersion";
// On a 64-bit installation this holds the values the 32-bit view sees; it is asked before the
// "(x86)" values of the plain key.
constexpr const char* Wow64CurrentVersionKey =
    "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion";
constexpr const char* NtCurrentVersionKey = "Software\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* ProfileListKey =
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
constexpr const char* UserShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr const char* ShellFoldersValuesKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Stands for "Local AppData", which has no folder number of its own here.
constexpr int LocalAppDataSlot = -1;

// A shell folder's registry value name and two fallback templates, used when neither User Shell
// Folders nor Shell Folders gives a non-empty value.
struct TShellFolder {
  // Index into SpecialFolders, or LocalAppDataSlot, whose value goes to LocalAppData instead.
  int Csidl;
  const char* Name;  // in User Shell Folders and Shell Folders
  // Fallback template for the Users layout, expanded with the variables set so far.
  const char* Standard;
  const char* OldStandard;  // "Documents and Settings" layout
};

// In order: a later standard value may use an earlier one.
constexpr TShellFolder CommonFolders[] = {
    {CSIDL_COMMON_APPDATA, "Common AppData", "%ProgramData%",
     "%ALLUSERSPROFILE%\\Application Data"},
    {CSIDL_COMMON_STARTMENU, "Common Start Menu", "%ProgramData%\\Microsoft\\Windows\\Start Menu",
     "%ALLUSERSPROFILE%\\Start Menu"},
    {CSIDL_COMMON_PROGRAMS, "Common Programs",
     "%ProgramData%\\Microsoft\\Windows\\Start Menu\\Programs",
     "%ALLUSERSPROFILE%\\Start Menu\\Programs"},
    {CSIDL_COMMON_STARTUP, "Common Startup",
     "%ProgramData%\\Microsoft\\Windows\\Start Menu\\Programs\\Startup",
     "%ALLUSERSPROFILE%\\Start Menu\\Programs\\Startup"},
    {CSIDL_COMMON_DESKTOPDIRECTORY, "Common Desktop", "%PUBLIC%\\Desktop",
     "%ALLUSERSPROFILE%\\Desktop"},
};

// Order matters here too: Start Menu, Startup and the others use %APPDATA%, set once AppData is
// done, and Cache and History use %LOCALAPPDATA%. Index i also matches TUserStrings::Folders, as
// the static_assert in ReadUserStrings requires.
constexpr TShellFolder UserFolders[] = {
    {CSIDL_APPDATA, "AppData", "%USERPROFILE%\\AppData\\Roaming",
     "%USERPROFILE%\\Application Data"},
    {LocalAppDataSlot, "Local AppData", "%USERPROFILE%\\AppData\\Local",
     "%USERPROFILE%\\Local Settings\\Application Data"},
    {CSIDL_PERSONAL, "Personal", "%USERPROFILE%\\Documents", "%USERPROFILE%\\My Documents"},
    {CSIDL_FAVORITES, "Favorites", "%USERPROFILE%\\Favorites", "%USERPROFILE%\\Favorites"},
    {CSIDL_DESKTOPDIRECTORY, "Desktop", "%USERPROFILE%\\Desktop", "%USERPROFILE%\\Desktop"},
    {CSIDL_STARTMENU, "Start Menu", "%APPDATA%\\Microsoft\\Windows\\Start Menu",
     "%USERPROFILE%\\Start Menu"},
    {CSIDL_STARTUP, "Startup", "%APPDATA%\\Microsoft\\Windows\\Start Menu\\Programs\\Startup",
     "%USERPROFILE%\\Start Menu\\Programs\\Startup"},
    {CSIDL_RECENT, "Recent", "%APPDATA%\\Microsoft\\Windows\\Recent", "%USERPROFILE%\\Recent"},
    {CSIDL_SENDTO, "SendTo", "%APPDATA%\\Microsoft\\Windows\\SendTo", "%USERPROFILE%\\SendTo"},
    {CSIDL_TEMPLATES, "Templates", "%APPDATA%\\Microsoft\\Windows\\Templates",
     "%USERPROFILE%\\Templates"},
    {CSIDL_INTERNET_CACHE, "Cache", "%LOCALAPPDATA%\\Microsoft\\Windows\\Temporary Internet Files",
     "%USERPROFILE%\\Local Settings\\Temporary Internet Files"},
    {CSIDL_COOKIES, "Cookies", "%APPDATA%\\Microsoft\\Windows\\Cookies", "%USERPROFILE%\\Cookies"},
    {CSIDL_HISTORY, "History", "%LOCALAPPDATA%\\Microsoft\\Windows\\History",
     "%USERPROFILE%\\Local Settings\\History"},
};

// Folders below the profiles folder that are no one's profile.
constexpr const char* NotProfiles[] = {"all users", "default",      "default user",
                                       "public",    "localservice", "networkservice"};

// Where a pass without a profile has its per-user folders: a share, which is never looked up on
// a target, so that no per-user template finds anything there.
constexpr const char* NoProfileFolder = "\\\\\\no profile";

// An empty string counts as absent, so a caller's value_or fallback applies: an empty
// ProgramFilesDir gives "%SystemDrive%\Program Files".
std::optional<std::string> NonEmpty(std::optional<std::string> value) {
  if (value && value->empty()) return std::nullopt;
  return value;
}

// Without a user registry every lookup is absent, and the standard layout fills in.
std::optional<std::string> UserString(const TRegistryView* user, const std::string& key,
                                      const std::string& name) {
  return user ? NonEmpty(user->StringValue(key, name)) : std::nullopt;
}

// The Linux path of RELATIVE ("a/b/c") below DIR, each component matched without regard to case.
std::optional<std::string> FindPath(const std::string& dir,
                                    const std::vector<std::string>& relative) {
  // Each component goes through FindEntry; the first one not found ends the walk with nullopt. An
  // empty RELATIVE gives DIR itself.
  std::string current = dir;
  for (const std::string& part : relative) {
    std::optional<std::string> next = FindEntry(current, part);
    if (!next) return std::nullopt;
    current = *next;
  }
  return current;
}

}  // namespace

// Throws EGrendixError when DIR is no folder, has no Windows (or WINNT) folder, or has one of its
// main folders linked out of the installation. A missing or unreadable SOFTWARE hive only warns.
std::unique_ptr<TTarget> TTarget::OpenWindows(const std::string& dir) {
  if (!IsLinuxFolder(dir)) throw EGrendixError("Not a folder: " + dir);
  std::unique_ptr<TTarget> target(new TTarget());
  target->FKind = mkWindows;
  target->FPath = dir;
  target->FRealPath = RealPath(dir);

  // Falls back to WINNT when no Windows folder exists or the entry found is not a folder.
  std::optional<std::string> windows = FindEntry(dir, "Windows");
  if (!windows || !IsLinuxFolder(*windows)) windows = FindEntry(dir, "WINNT");
  std::optional<std::string> users = FindEntry(dir, "Users");
  std::optional<std::string> oldUsers = FindEntry(dir, "Documents and Settings");
  // Everything the scan and a clean reach lies below these; one that is a link out of the
  // installation would hand them the host.
  for (const std::optional<std::string>& folder : {windows, users, oldUsers})
    if (folder && IsLinuxFolder(*folder) && !StrictlyInside(RealPath(*folder), target->FRealPath))
      throw EGrendixError(folder->substr(folder->rfind('/') + 1) + " of " + dir +
                          " leads outside the installation");
  // Tested only after the link check above, so a Windows entry that leads out is reported as such
  // rather than as missing.
  if (!windows || !IsLinuxFolder(*windows))
    throw EGrendixError("not a Windows installation: " + dir + " has no Windows folder");
  std::string windowsName = windows->substr(windows->rfind('/') + 1);
  // Old layout only when there is no Users folder but some "Documents and Settings" entry exists;
  // that entry is not checked for being a folder.
  target->FOldLayout = !(users && IsLinuxFolder(*users)) && oldUsers;
  const char* layout = target->FOldLayout ? "Documents and Settings" : "Users";

  std::optional<std::string> software = FindPath(*windows, {"System32", "config", "SOFTWARE"});
  // On any problem UsableRegistryFile warns and gives nullopt, leaving FMachine null so every
  // machine value takes its standard fallback.
  if (std::optional<std::string> readable = target->UsableRegistryFile(
          software, "The SOFTWARE registry hive of " + dir,
          std::string("its folders are taken from the standard ") + layout + " layout")) {
    try {
      // A hive with neither subkeys under the NT CurrentVersion key nor a SystemRoot value throws
      // into the catch below, so it is dropped with a warning, not opened as the machine registry.
      auto hive = std::make_shared<THiveRegistry>(*readable, "Software");
      if (hive->SubKeys(NtCurrentVersionKey).empty() &&
          !hive->StringValue(NtCurrentVersionKey, "SystemRoot"))
        throw EGrendixError("Cannot read the registry hive " + *software +
                            ": it holds no Windows keys");
      target->FMachine = std::move(hive);
    } catch (const EGrendixError& error) {
      target->Warn(std::string(error.what()) + ": its folders are taken from the standard " +
                   layout + " layout");
    }
  }
  // Any one sign will do: a 32-bit Windows has none of them.
  auto isFolder = [](const std::optional<std::string>& path) {
    return path && IsLinuxFolder(*path);
  };
  // HasWow64Keys reads FMachine, so it must come after the hive is loaded.
  target->FIs64Bit = isFolder(FindEntry(*windows, "SysWOW64")) ||
                     isFolder(FindEntry(dir, "Program Files (x86)")) || target->HasWow64Keys();
  // Must come before the resolver, which is built on FSystemDrive.
  target->DetectSystemRoot(windowsName);
  target->FResolver = std::make_unique<TTargetResolver>(dir, target->FSystemDrive);
  // The snapshot serves LocateWhileOpening during FindProfiles and the checks made in Finish;
  // Finish drops it.
  target->FOpening = std::make_unique<TFolderSnapshot>(target->FResolver->DriveRoot());
  // A Windows target reads each profile's own NTUSER.DAT, so no shared user registry is passed.
  target->FindProfiles(nullptr);
  target->Finish();
  return target;
}

// Throws EGrendixError when PREFIX has no drive_c folder or drive_c leads outside the prefix. A
// missing or unreadable system.reg or user.reg only warns.
std::unique_ptr<TTarget> TTarget::OpenWine(const std::string& prefix) {
  std::optional<std::string> driveC = FindEntry(prefix, "drive_c");
  if (!driveC || !IsLinuxFolder(*driveC))
    throw EGrendixError("Not a Wine prefix (no drive_c folder): " + prefix);
  std::unique_ptr<TTarget> target(new TTarget());
  target->FKind = mkWine;
  target->FPath = prefix;
  target->FRealPath = RealPath(prefix);
  // drive_c is the root of everything scanned and cleaned; a link out of the prefix would make
  // that the host.
  if (!StrictlyInside(RealPath(*driveC), target->FRealPath))
    throw EGrendixError("drive_c of " + prefix + " leads outside the prefix");

  // RealPath gives empty for a missing link, which is not warned about; only a C: that resolves
  // somewhere other than drive_c is.
  std::string linkedC = RealPath(prefix + "/dosdevices/c:");
  if (!linkedC.empty() && linkedC != RealPath(*driveC))
    target->Warn("Not followed: drive C: of " + prefix + " points to " + linkedC +
                 "; only drive_c is scanned");

  std::optional<std::string> programData = FindEntry(*driveC, "ProgramData");
  // The old layout is chosen when drive_c has no ProgramData folder.
  target->FOldLayout = !(programData && IsLinuxFolder(*programData));
  const char* layout = target->FOldLayout ? "Documents and Settings" : "Users";

  // Gives the parsed file, or nullptr after a warning when the file is missing, links out, is not
  // regular, or fails to parse. Skipped lines and over-deep keys only warn, and the registry is
  // kept.
  auto load = [&](const char* name) -> std::shared_ptr<const TRegistryView> {
    std::string path = prefix + "/" + name;
    std::optional<std::string> readable = target->UsableRegistryFile(
        path, "The registry file " + path,
        std::string("its folders are taken from the standard ") + layout + " layout");
    if (!readable) return nullptr;
    try {
      auto registry = std::make_shared<TWineRegistry>(TWineRegistry::Load(*readable));
      if (registry->SkippedLines() > 0)
        target->Warn("The registry file " + path + " has " +
                     std::to_string(registry->SkippedLines()) + " unreadable line(s), skipped");
      if (registry->SkippedDeepKeys() > 0)
        target->Warn("The registry file " + path + " has " +
                     std::to_string(registry->SkippedDeepKeys()) + " key(s) nested deeper than " +
                     std::to_string(TWineRegistry::MaxKeyDepth) + " levels, skipped");
      return registry;
    } catch (const EGrendixError& error) {
      target->Warn(std::string(error.what()) + " (" + path +
                   "): its folders are taken from the standard " + layout + " layout");
      return nullptr;
    }
  };
  std::shared_ptr<const TRegistryView> system = load("system.reg");
  std::shared_ptr<const TRegistryView> user = load("user.reg");
  // Stays null when system.reg could not be used; Machine then gives nullopt throughout.
  target->FMachine = system;
  // The "arch" option of system.reg decides first: "win64" means 64-bit and any other value
  // 32-bit.
  if (auto* wine = dynamic_cast<const TWineRegistry*>(system.get())) {
    auto arch = wine->Options().find("arch");
    if (arch != wine->Options().end()) target->FIs64Bit = arch->second == "win64";
  }
  // Even after arch says otherwise, a windows/syswow64 folder in drive_c marks the prefix 64-bit.
  if (!target->FIs64Bit) {
    std::optional<std::string> wow = FindPath(*driveC, {"windows", "syswow64"});
    target->FIs64Bit = wow && IsLinuxFolder(*wow);
  }
  target->DetectSystemRoot("windows");
  // Only drive_c is resolved, so a SystemRoot of "D:\windows" is warned about and replaced by
  // "C:\windows".
  if (target->FSystemDrive != 'C') {
    target->Warn("Not followed: SystemRoot of " + prefix + " is " + target->FSystemRoot +
                 "; only drive C: is scanned");
    target->FSystemDrive = 'C';
    target->FSystemRoot = "C:\\windows";
  }
  target->FResolver = std::make_unique<TTargetResolver>(*driveC, 'C');
  target->FOpening = std::make_unique<TFolderSnapshot>(target->FResolver->DriveRoot());
  // The same user.reg backs every profile found in the prefix.
  target->FindProfiles(user);
  target->Finish();
  return target;
}

std::string TTarget::Description() const {
  return (FKind == mkWindows ? "Windows installation " : "Wine prefix ") + FPath;
}

// A 32-bit target has only the 32-bit view; these are the views that index each pass in FValues.
std::vector<TRegistryBits> TTarget::Views() const {
  if (FIs64Bit) return {rb32, rb64};
  return {rb32};
}

// A pass is a profile's index, or 0 for the single pass without a profile; at() throws
// std::out_of_range beyond the last one.
const TTargetFolderValues& TTarget::Values(size_t pass, TRegistryBits view) const {
  return FValues.at(pass)[view];
}

// The pass's user registry is null when the profile has no usable one, or for the pass without a
// profile.
std::unique_ptr<SystemFolders> TTarget::Folders(size_t pass, TRegistryBits view) const {
  return std::make_unique<TTargetSystemFolders>(Values(pass, view), FMachine, FUsers.at(pass));
}

std::unique_ptr<TFolderSearch> TTarget::NewFolderSearch() {
  return std::make_unique<TTargetSearch>(*this);
}

// Computed once and cached in FKnownFolders; later calls return the cached list.
std::vector<std::string> TTarget::KnownFolders() {
  if (FKnownFolders) return *FKnownFolders;
  // The drive root itself is never a known folder, since a clean could then take anything below
  // it.
  const std::string root = RealPath(FResolver->DriveRoot());
  std::vector<std::string> known;
  // Most values are the same for every profile: each is looked up once.
  std::unordered_set<std::string> values;
  const auto& tokens = PathTemplateTokens();
  for (size_t pass = 0; pass < FValues.size(); ++pass)
    for (TRegistryBits view : Views()) {
      std::unique_ptr<SystemFolders> folders = Folders(pass, view);
      for (size_t step = 0; step < tokens.size(); ++step) {
        // The user's name is no folder; the drive root would let a clean take anything.
        if (tokens[step] == "%%user%%" || tokens[step] == "%%root%%" || tokens[step] == "%%rt%%")
          continue;
        // Step indexes PathTemplateTokens; this gives the Windows value of that token for the pass
        // and view.
        std::string value = PathTemplateValue(step, *folders);
        if (!values.insert(value).second) continue;
        std::optional<std::string> linux = FResolver->Resolve(value);
        if (!linux) continue;
        std::string canonical = RealPath(*linux);
        // A value whose folder does not exist has an empty RealPath and is dropped.
        if (!canonical.empty() && canonical != root) known.push_back(canonical);
      }
    }
  std::sort(known.begin(), known.end());
  known.erase(std::unique(known.begin(), known.end()), known.end());
  FKnownFolders = std::move(known);
  return *FKnownFolders;
}

// Known folders plus the drive root, system root, profiles folders, Program Files of each view,
// the standard folders on the system drive and every profile folder, each canonical and existing.
// This list is not cached.
std::vector<std::string> TTarget::ProtectedFolders() {
  std::vector<std::string> found = KnownFolders();
  found.push_back(FResolver->DriveRoot());
  TVariables variables;
  // Only %SystemDrive% is set, which the standard profiles folder uses.
  SetVariable(variables, "SystemDrive", std::string(1, FSystemDrive) + ":");
  std::vector<std::string> windowsFolders = {
      FSystemRoot, ExpandVariables(StandardProfilesFolder(), variables),
      ExpandVariables(Machine(ProfileListKey, "ProfilesDirectory").value_or(""), variables)};
  // FValues is empty until ComputeAllValues has run, so Values(0, ...) would throw.
  if (!FValues.empty())
    for (TRegistryBits view : Views()) windowsFolders.push_back(Values(0, view).ProgramFiles);
  for (const char* name : {"Program Files", "Program Files (x86)", "ProgramData"})
    windowsFolders.push_back(std::string(1, FSystemDrive) + ":\\" + name);
  for (const std::string& folder : windowsFolders)
    if (std::optional<std::string> linux =
            folder.empty() ? std::nullopt : FResolver->Resolve(folder))
      found.push_back(*linux);
  for (const TMachineProfile& profile : FProfiles) found.push_back(profile.LinuxFolder);
  std::vector<std::string> result;
  for (const std::string& folder : found)
    if (std::string canonical = RealPath(folder); !canonical.empty()) result.push_back(canonical);
  std::sort(result.begin(), result.end());
  result.erase(std::unique(result.begin(), result.end()), result.end());
  return result;
}

// A warning repeated by several profiles or views is listed once, at its first place.
void TTarget::Warn(const std::string& text) {
  if (FWarned.insert(text).second) FWarnings.push_back(text);
}

// Gives the canonical path of PATH when it exists, lies strictly inside the target and is a
// regular file; otherwise it warns with WHAT and FALLBACK and gives nullopt. Callers read the
// returned path, the one that was checked.
std::optional<std::string> TTarget::UsableRegistryFile(const std::optional<std::string>& path,
                                                       const std::string& what,
                                                       const std::string& fallback) {
  struct stat info {};
  std::string real = path ? RealPath(*path) : std::string();
  // lstat succeeds on a dangling link, but its empty RealPath still counts as missing.
  if (!path || ::lstat(path->c_str(), &info) != 0 || real.empty()) {
    Warn(what + " is missing: " + fallback);
  } else if (!StrictlyInside(real, FRealPath)) {
    Warn(what + " is a link out of " + FPath + ", not read: " + fallback);
  } else if (::stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    Warn(what + " is not a regular file, not read: " + fallback);
  } else {
    return real;
  }
  return std::nullopt;
}

// Valid only while FOpening exists: from its creation in OpenWindows or OpenWine until Finish
// resets it.
TLocation TTarget::LocateWhileOpening(const std::string& windowsPath, std::string* linuxPath) {
  return FResolver->Locate(windowsPath, *FOpening, linuxPath);
}

// ComputeAllValues runs CheckValue, which locates through the snapshot, so it must come before the
// reset. Without profiles, the warning tells whether the machine's own folders leave anything to
// scan.
void TTarget::Finish() {
  ComputeAllValues();
  FOpening.reset();
  if (!FProfiles.empty()) return;
  FNothingScannable = KnownFolders().empty();
  Warn(FNothingScannable
           ? "Nothing of " + FPath +
                 " can be scanned: no usable profile and none of its own folders"
           : "No profile of " + FPath + " can be scanned: only the machine's own folders are");
}

// True when Software has a Wow6432Node subkey in any ASCII case, or the plain CurrentVersion key
// has a non-empty "ProgramFilesDir (x86)".
bool TTarget::HasWow64Keys() const {
  if (!FMachine) return false;
  const std::vector<std::string> keys = FMachine->SubKeys("Software");
  return std::any_of(keys.begin(), keys.end(),
                     [](const std::string& key) { return AnsiLowerCase(key) == "wow6432node"; }) ||
         Machine(CurrentVersionKey, "ProgramFilesDir (x86)").has_value();
}

std::optional<std::string> TTarget::Machine(const std::string& key, const std::string& name) const {
  return FMachine ? NonEmpty(FMachine->StringValue(key, name)) : std::nullopt;
}

// Without a registry SystemRoot the folder found on disk is used, e.g. "C:\WINNT". The drive falls
// back to C when the root has no drive letter.
void TTarget::DetectSystemRoot(const std::string& windowsFolderName) {
  FSystemRoot = Machine(NtCurrentVersionKey, "SystemRoot").value_or("C:\\" + windowsFolderName);
  FSystemDrive = DriveLetter(FSystemRoot).value_or('C');
}

std::string TTarget::StandardProfilesFolder() const {
  // Wine has kept its profiles in "users" whatever else its layout followed.
  if (FKind == mkWine) return "%SystemDrive%\\users";
  return FOldLayout ? "%SystemDrive%\\Documents and Settings" : "%SystemDrive%\\Users";
}

// Profiles come from ProfileList first; a subkey counts as listed only with a non-empty
// ProfileImagePath.
void TTarget::FindProfiles(const std::shared_ptr<const TRegistryView>& wineUser) {
  TVariables variables;
  SetVariable(variables, "SystemDrive", std::string(1, FSystemDrive) + ":");
  SetVariable(variables, "SystemRoot", FSystemRoot);
  bool listed = false;
  if (FMachine) {
    for (const auto& [sid, value] : FMachine->SubKeyStrings(ProfileListKey, "ProfileImagePath")) {
      // These are the well-known SIDs of the system's service accounts, which own no user profile.
      if (sid == "S-1-5-18" || sid == "S-1-5-19" || sid == "S-1-5-20") continue;
      std::optional<std::string> image = NonEmpty(value);
      if (!image) continue;
      listed = true;
      // E.g. "%SystemDrive%\Users\name" becomes "C:\Users\name" when the system drive is C.
      std::string folder = ExpandVariables(*image, variables);
      std::string linux;
      // Only a folder on the system drive inside the root becomes a profile; each other listed
      // outcome warns and skips it.
      switch (LocateWhileOpening(folder, &linux)) {
        case lcFolder:
          // The profile is named after its folder's last component, not its SID.
          FProfiles.push_back({LastWindowsComponent(folder), sid, folder, linux});
          // The profile was just appended, so its index is size - 1.
          AttachUserRegistry(FProfiles.size() - 1, wineUser);
          break;
        case lcNotOnSystemDrive:
          Warn("Not followed: the profile " + folder + " (" + sid + ") is not on the system drive");
          break;
        case lcOutsideRoot:
          Warn("Not followed: the profile " + folder + " (" + sid + ") leads outside " + FPath);
          break;
        case lcMissing:
          Warn("Skipped: the profile folder " + folder + " (" + sid + ") does not exist");
          break;
      }
    }
  }
  // Where the registry names profiles but none of them can be used, only a folder with a user's
  // hive passes for one of the others; without such a list every folder is a profile.
  if (FProfiles.empty()) AddProfilesFromFolders(wineUser, listed && FKind == mkWindows);
}

// The registry's ProfilesDirectory is tried first, then the standard folder when it does not
// resolve; when neither resolves, no profiles are added. Profiles found here have an empty SID.
void TTarget::AddProfilesFromFolders(const std::shared_ptr<const TRegistryView>& wineUser,
                                     bool withHiveOnly) {
  TVariables variables;
  SetVariable(variables, "SystemDrive", std::string(1, FSystemDrive) + ":");
  std::string standard = StandardProfilesFolder();
  std::string profilesFolder =
      ExpandVariables(Machine(ProfileListKey, "ProfilesDirectory").value_or(standard), variables);
  std::optional<std::string> linux = FResolver->Resolve(profilesFolder);
  if (!linux) {
    profilesFolder = ExpandVariables(standard, variables);
    linux = FResolver->Resolve(profilesFolder);
  }
  if (!linux) return;
  for (const std::string& name : FolderNames(*linux)) {
    // Matched in lower case against NotProfiles, so "Default User" and "PUBLIC" are skipped as
    // well.
    if (std::find(std::begin(NotProfiles), std::end(NotProfiles), AnsiLowerCase(name)) !=
        std::end(NotProfiles))
      continue;
    std::string folder = JoinWindowsPath(profilesFolder, name);
    // A profile's own link out of the target is not one of its profiles.
    std::string path;
    // Anything other than lcFolder (a link out, a missing entry, another drive) is quietly left
    // out here.
    if (LocateWhileOpening(folder, &path) != lcFolder) continue;
    if (withHiveOnly) {
      std::optional<std::string> hive = FindEntry(path, "NTUSER.DAT");
      if (!hive || !IsLinuxFile(*hive)) continue;
    }
    FProfiles.push_back({name, std::string(), folder, path});
    AttachUserRegistry(FProfiles.size() - 1, wineUser);
  }
}

// Grows FUsers and FUserStrings to the profile count before filling this profile's slot. A slot
// left null or empty later means standard layout values.
void TTarget::AttachUserRegistry(size_t profile,
                                 const std::shared_ptr<const TRegistryView>& wineUser) {
  FUsers.resize(FProfiles.size());
  FUserStrings.resize(FProfiles.size());
  // Every Wine profile shares user.reg; a null one gives empty strings.
  if (FKind == mkWine) {
    FUsers[profile] = wineUser;
    FUserStrings[profile] = ReadUserStrings(wineUser.get());
    return;
  }
  const TMachineProfile& p = FProfiles[profile];
  const char* layout = FOldLayout ? "Documents and Settings" : "Users";
  // An unusable NTUSER.DAT warns once per profile name and leaves the slot empty.
  std::optional<std::string> hive = UsableRegistryFile(
      FindEntry(p.LinuxFolder, "NTUSER.DAT"), "The NTUSER.DAT registry hive of " + p.Name,
      std::string("the profile's folders are taken from the standard ") + layout + " layout");
  if (!hive) return;
  try {
    auto registry = std::make_shared<THiveRegistry>(*hive);
    // Read at once so values can be computed without keeping the hive open; the strings are kept
    // until ComputeAllValues.
    FUserStrings[profile] = ReadUserStrings(registry.get());
    // Read again only when a scan asks the profile's registry for more.
    registry->Release();
    FUsers[profile] = std::move(registry);
  } catch (const EGrendixError& error) {
    Warn(std::string(error.what()) + ": the profile's folders are taken from the standard " +
         layout + " layout");
  }
}

// Warns only when VALUE lies on another drive or leads outside the target; a missing folder is no
// error here. Machine and profile checks are de-duplicated in separate sets, by label and value
// together.
void TTarget::CheckValue(const std::string& label, const std::string& value, bool profiles) {
  // Every profile has the machine's values again.
  if (!(profiles ? FProfileChecked : FChecked).insert(label + '\n' + value).second) return;
  switch (LocateWhileOpening(value)) {
    case lcNotOnSystemDrive:
      Warn("Not followed: " + label + " is " + value + ", not on the system drive");
      break;
    case lcOutsideRoot:
      Warn("Not followed: " + label + " is " + value + ", which leads outside " + FPath);
      break;
    default:
      break;
  }
}

// wow is true only for the 32-bit view of a 64-bit target, so a 32-bit target gets the same values
// in both views. Variables are set before the values that expand them.
TTarget::TViewValues TTarget::ComputeMachineValues(TRegistryBits view) {
  bool wow = FIs64Bit && view == rb32;
  TViewValues machine;
  TTargetFolderValues& values = machine.Values;
  TVariables& variables = machine.Variables;
  auto expand = [&](const std::string& text) { return ExpandVariables(text, variables); };
  std::string drive = std::string(1, FSystemDrive) + ":";
  SetVariable(variables, "SystemDrive", drive);
  SetVariable(variables, "SystemRoot", FSystemRoot);
  SetVariable(variables, "windir", FSystemRoot);
  SetVariable(variables, "HOMEDRIVE", drive);

  // E.g. with no ProgramFilesDir and system drive C, this gives "C:\Program Files".
  std::string programFiles64 = expand(
      Machine(CurrentVersionKey, "ProgramFilesDir").value_or("%SystemDrive%\\Program Files"));
  std::string programFiles32 = programFiles64;
  // The default is built from the already expanded 64-bit Program Files folder.
  std::string commonFiles64 = expand(
      Machine(CurrentVersionKey, "CommonFilesDir").value_or(programFiles64 + "\\Common Files"));
  std::string commonFiles32 = commonFiles64;
  if (FIs64Bit) {
    // Order of preference: Wow6432Node's value, then the plain key's "(x86)" value, then
    // "%SystemDrive%\Program Files (x86)".
    programFiles32 = expand(Machine(Wow64CurrentVersionKey, "ProgramFilesDir")
                                .value_or(Machine(CurrentVersionKey, "ProgramFilesDir (x86)")
                                              .value_or("%SystemDrive%\\Program Files (x86)")));
    commonFiles32 = expand(Machine(Wow64CurrentVersionKey, "CommonFilesDir")
                               .value_or(Machine(CurrentVersionKey, "CommonFilesDir (x86)")
                                             .value_or(programFiles32 + "\\Common Files")));
    // These variables exist only on a 64-bit target.
    SetVariable(variables, "ProgramFiles(x86)", programFiles32);
    SetVariable(variables, "CommonProgramFiles(x86)", commonFiles32);
    SetVariable(variables, "ProgramW6432", programFiles64);
    SetVariable(variables, "CommonProgramW6432", commonFiles64);
  }
  values.ProgramFiles = wow ? programFiles32 : programFiles64;
  values.CommonFiles = wow ? commonFiles32 : commonFiles64;
  // Per view: in the 32-bit view of a 64-bit target, %ProgramFiles% is the (x86) folder.
  SetVariable(variables, "ProgramFiles", values.ProgramFiles);
  SetVariable(variables, "CommonProgramFiles", values.CommonFiles);
  values.WindowsFolder = FSystemRoot;
  // E.g. the 32-bit view of a 64-bit target gives "C:\Windows\SysWOW64" for a SystemRoot of
  // "C:\Windows".
  values.SystemFolder = JoinWindowsPath(FSystemRoot, wow ? "SysWOW64" : "System32");

  std::string profiles =
      expand(Machine(ProfileListKey, "ProfilesDirectory").value_or(StandardProfilesFolder()));
  std::string allUsers;
  // In the old layout All Users lies below the profiles folder, and ProgramData and Public default
  // to it or below it. In the new one %ALLUSERSPROFILE% is the ProgramData folder.
  if (FOldLayout) {
    allUsers =
        JoinWindowsPath(profiles, Machine(ProfileListKey, "AllUsersProfile").value_or("All Users"));
    SetVariable(variables, "ALLUSERSPROFILE", allUsers);
    SetVariable(
        variables, "ProgramData",
        expand(Machine(ProfileListKey, "ProgramData").value_or(allUsers + "\\Application Data")));
    SetVariable(variables, "PUBLIC", expand(Machine(ProfileListKey, "Public").value_or(allUsers)));
  } else {
    std::string programData =
        expand(Machine(ProfileListKey, "ProgramData").value_or("%SystemDrive%\\ProgramData"));
    SetVariable(variables, "ProgramData", programData);
    SetVariable(variables, "ALLUSERSPROFILE", programData);
    SetVariable(variables, "PUBLIC",
                expand(Machine(ProfileListKey, "Public").value_or(profiles + "\\Public")));
  }
  // Each common folder comes from User Shell Folders, then Shell Folders, then the layout's
  // template, and is checked once expanded.
  for (const TShellFolder& folder : CommonFolders) {
    std::string value =
        expand(Machine(UserShellFoldersKey, folder.Name)
                   .value_or(Machine(ShellFoldersValuesKey, folder.Name)
                                 .value_or(FOldLayout ? folder.OldStandard : folder.Standard)));
    values.SpecialFolders[folder.Csidl] = value;
    CheckValue(folder.Name, value);
  }
  // Labels are the registry value names, so their warnings name what to look for.
  CheckValue("ProgramFilesDir", values.ProgramFiles);
  CheckValue("CommonFilesDir", values.CommonFiles);
  CheckValue("SystemRoot", values.WindowsFolder);
  return machine;
}

// For each UserFolders entry, User Shell Folders is asked before Shell Folders, and an empty value
// counts as missing. TEMP comes from the user's Environment key. A null registry leaves everything
// nullopt.
TTarget::TUserStrings TTarget::ReadUserStrings(const TRegistryView* user) {
  TUserStrings strings;
  static_assert(std::size(UserFolders) == std::tuple_size_v<decltype(strings.Folders)>);
  if (!user) return strings;
  for (size_t i = 0; i < std::size(UserFolders); ++i) {
    strings.Folders[i] = UserString(user, UserShellFoldersKey, UserFolders[i].Name);
    if (!strings.Folders[i])
      strings.Folders[i] = UserString(user, ShellFoldersValuesKey, UserFolders[i].Name);
  }
  strings.Temp = UserString(user, "Environment", "TEMP");
  return strings;
}

// Works on copies of the machine values and variables, so the machine part stays shared between
// profiles. Without a profile, %USERPROFILE% is NoProfileFolder and nothing is checked.
TTargetFolderValues TTarget::ComputeValues(const TViewValues& machine,
                                           const TMachineProfile* profile,
                                           const TUserStrings& user) {
  const TMachineProfile none{"", "", NoProfileFolder, ""};
  const TMachineProfile& p = profile ? *profile : none;
  TTargetFolderValues values = machine.Values;
  TVariables variables = machine.Variables;
  auto expand = [&](const std::string& text) { return ExpandVariables(text, variables); };

  values.UserName = p.Name;
  SetVariable(variables, "USERPROFILE", p.Folder);
  SetVariable(variables, "USERNAME", p.Name);
  // HOMEPATH drops the drive: "C:\Users\name" becomes "\Users\name".
  SetVariable(variables, "HOMEPATH", DriveLetter(p.Folder) ? p.Folder.substr(2) : p.Folder);
  values.SpecialFolders[CSIDL_PROFILE] = p.Folder;
  // Each folder is expanded with the variables set by those before it, so AppData's value reaches
  // later %APPDATA% templates.
  for (size_t i = 0; i < std::size(UserFolders); ++i) {
    const TShellFolder& folder = UserFolders[i];
    std::string value =
        expand(user.Folders[i].value_or(FOldLayout ? folder.OldStandard : folder.Standard));
    if (profile) CheckValue(folder.Name + std::string(" of ") + p.Name, value, true);
    // Local AppData has no CSIDL here and is kept in LocalAppData and %LOCALAPPDATA% only.
    if (folder.Csidl == LocalAppDataSlot) {
      values.LocalAppData = value;
      SetVariable(variables, "LOCALAPPDATA", value);
      continue;
    }
    values.SpecialFolders[folder.Csidl] = value;
    if (folder.Csidl == CSIDL_APPDATA) SetVariable(variables, "APPDATA", value);
  }
  // A copy first: adding a folder may move the others.
  std::string desktop = values.SpecialFolders[CSIDL_DESKTOPDIRECTORY];
  values.SpecialFolders[CSIDL_DESKTOP] = std::move(desktop);
  values.TempFolder = expand(user.Temp.value_or(FOldLayout ? "%USERPROFILE%\\Local Settings\\Temp"
                                                           : "%LOCALAPPDATA%\\Temp"));
  // Trailing backslashes go, but a drive root keeps its own: "C:\Temp\\" becomes "C:\Temp", while
  // "C:\" stays.
  while (values.TempFolder.size() > 3 && values.TempFolder.back() == '\\')
    values.TempFolder.pop_back();
  if (profile) CheckValue("TEMP of " + p.Name, values.TempFolder, true);
  return values;
}

// Fills FValues with one pair of views per profile, in profile order, or one pass without a
// profile when there are none.
void TTarget::ComputeAllValues() {
  // The machine's part is the same for every profile: it is read once per view.
  const TViewValues machine[2] = {ComputeMachineValues(rb32), ComputeMachineValues(rb64)};
  // FUsers gets at least one slot, so the pass without a profile has a null user registry at index
  // 0.
  FValues.clear();
  FUsers.resize(std::max<size_t>(FProfiles.size(), 1));
  if (FProfiles.empty()) {
    FValues.push_back(
        {ComputeValues(machine[rb32], nullptr, {}), ComputeValues(machine[rb64], nullptr, {})});
    return;
  }
  // Pass index equals profile index, matching FUsers and FProfiles.
  FValues.reserve(FProfiles.size());
  for (size_t profile = 0; profile < FProfiles.size(); ++profile) {
    FValues.push_back({ComputeValues(machine[rb32], &FProfiles[profile], FUserStrings[profile]),
                       ComputeValues(machine[rb64], &FProfiles[profile], FUserStrings[profile])});
    // A profile's checks are labelled with its name, so only its own views repeat them; another
    // profile of that name checks again and gives the same warnings, which are kept once.
    FProfileChecked.clear();
  }
  // The strings are needed only here and are freed once every pass is computed.
  FUserStrings = {};
}

}  // namespace grendix
