/*
 * Finds unwanted browser extensions and the policies that install them, and cleans them. The
 * constructor finds the machine's browser folders and profiles, and picks a path resolver by
 * machine kind. Examine's step 0 gathers policy and external-install entries: Linux policy files
 * on the host, or a Windows hive or Wine .reg file on a target. Each later step reads one
 * profile's extensions, and both kinds of step match IDs against the list, which List() waits for
 * on first use. Each found object carries a TBrowserObject that CleanBrowserObject later routes to
 * the policy, registry or extension clean, all of which change files only through the remover.
 */
#include "scan/BrowserExtensions.h"

#include "browsers/BrowserLock.h"
#include "browsers/PolicyInstall.h"
#include "browsers/SettingsEdit.h"
#include "core/AnsiText.h"
#include "core/Errors.h"
#include "core/Path.h"
#include "core/ReadFile.h"
#include "targets/RegistryEdit.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace grendix {
namespace {

// Puts ", " between parts, so {"a", "b"} gives "a, b" and an empty vector gives "". A leading
// empty part adds nothing and gets no separator after it.
std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

// The file NAME in FOLDER, whatever the case of its letters on disk (a Windows installation's
// hives); empty when there is none.
std::string FileIn(const std::string& folder, const std::string& name) {
  // An unresolved folder arrives as "" (the SOFTWARE lookup passes value_or("")), and no file is
  // looked for in it.
  if (folder.empty()) return std::string();
  // With the error code, a missing or unreadable folder ends the loop quietly instead of throwing.
  // A subfolder that carries the name fails is_regular_file and is skipped.
  std::error_code error;
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(folder, error))
    if (SameText(entry.path().filename().string(), name) && entry.is_regular_file(error))
      return entry.path().string();
  return std::string();
}

// A settings file is written by its browser; a policy by its administrator. Both far smaller.
constexpr size_t MaxSettingsBytes = size_t{64} << 20;

using TEdit = std::function<std::optional<std::string>(std::string_view)>;

// Changes FILE through REMOVER by EDIT; unchanged (and no entry taken) when EDIT finds nothing
// to change in it. The edit runs again on the copy the remover hands over, so it works on the
// bytes that are replaced.
TRemoveResult ChangeSettings(TObjectRemover& remover, const std::string& file,
                             const std::string& name, const TEdit& edit) {
  // A file that is absent, or whose existence cannot be checked, holds no entry to remove, so this
  // counts as success with nothing taken.
  std::error_code missing;
  if (!std::filesystem::exists(file, missing)) return {true, {}};
  try {
    // This first pass over a bounded read decides whether the remover is involved at all. A read
    // or edit failure comes back as not removed instead of propagating.
    if (!edit(ReadFile(file, MaxSettingsBytes))) return {true, {}};
  } catch (const std::exception& error) {
    return {false, "cannot change " + file + ": " + ErrorMessage(error)};
  }
  // The remover's copy is not bounded by ReadFile, so its size is checked again. A nullopt now
  // means the entry vanished between the two reads. Both cases throw, since the lambda has to
  // return content.
  return remover.ChangeFile(file, name, [&](const std::string& content) {
    if (content.size() > MaxSettingsBytes) throw EGrendixError(file + " is too large to change");
    std::optional<std::string> changed = edit(content);
    if (!changed) throw EGrendixError(file + " changed while it was read");
    return std::move(*changed);
  });
}

// A registry policy: its value (or external-install key) out of the hive or Wine registry file,
// through the quarantine, which keeps the file as it was.
TRemoveResult CleanRegistryPolicy(const TFoundObject& object, const TBrowserObject& browser,
                                  TObjectRemover& remover) {
  // Unremovable is copied from the install's reason when the policy was found, and it is returned
  // unchanged.
  if (!browser.Unremovable.empty()) return {false, browser.Unremovable};
  // File and key are filled only when ExaminePolicies matched this install to a registry place and
  // the key began with its file's root prefix.
  if (browser.RegistryFile.empty() || browser.RegistryKey.empty())
    return {false, "the registry file holding it was not found"};
  // A Wine .reg file lies in the prefix folder, its parent, and while WineserverInUse reports
  // something for that prefix the clean is refused with that text.
  const bool wine = browser.Machine == mkWine;
  if (wine)
    if (std::optional<std::string> busy =
            WineserverInUse(std::filesystem::path(browser.RegistryFile).parent_path().string()))
      return {false, *busy};
  // The key relative to the file's root and the value name. The file format picks the editor:
  // Wine's text registry or a binary hive.
  const TRegistryEntry entry{browser.RegistryKey, browser.RegistryValue};
  return remover.ChangeFile(browser.RegistryFile, object.Name, [&](const std::string& content) {
    return wine ? WineRegistryWithout(content, entry) : HiveWithout(content, entry);
  });
}

// Registry-held policies go to CleanRegistryPolicy. A file policy is edited at object.Path, the
// Linux policy file it was found in.
TRemoveResult CleanPolicy(const TFoundObject& object, const TBrowserObject& browser,
                          TObjectRemover& remover) {
  if (browser.Registry) return CleanRegistryPolicy(object, browser, remover);
  // Held by reference because the edit runs only inside ChangeSettings, while BROWSER is still
  // alive. The external-install editor is given only the text, no ID.
  const std::string& id = browser.Id;
  const TEdit edit =
      browser.Setting == "external install"
          ? TEdit([](std::string_view text) { return ExternalInstallWithout(text); })
          : TEdit([&](std::string_view text) { return PolicyWithout(text, id, browser.Family); });
  return ChangeSettings(remover, object.Path, object.Name, edit);
}

// Refused outright when the object is marked unremovable or its browser runs; otherwise the folder
// goes first, then the settings entries.
TRemoveResult CleanExtension(const TFoundObject& object, const TBrowserObject& browser,
                             TObjectRemover& remover) {
  if (!browser.Unremovable.empty()) return {false, browser.Unremovable};
  if (BrowserRuns(browser)) return {false, "close " + browser.Browser + " first"};
  // The folder first: if it cannot go, the browser still lists what it still has.
  if (!object.Path.empty()) {
    std::error_code missing;
    // symlink_status does not follow links, so a link, even one to a file, is handed to Remove as
    // itself. A path that no longer exists skips straight to the settings edits.
    const std::filesystem::file_status status =
        std::filesystem::symlink_status(object.Path, missing);
    if (std::filesystem::is_regular_file(status)) {
      // A Firefox package is one file.
      if (TRemoveResult taken = remover.RemoveFile(object.Path, object.Name); !taken.Removed)
        return taken;
    } else if (std::filesystem::exists(status)) {
      if (TRemoveResult taken = remover.Remove(object.Path, object.Name); !taken.Removed)
        return taken;
    }
  }
  // Firefox keeps its add-on registry in the profile's extensions.json, and only that file is
  // edited.
  const std::string& id = browser.Id;
  if (browser.Family == bfFirefox)
    return ChangeSettings(remover, browser.Profile + "/extensions.json", object.Name,
                          [&](std::string_view text) { return FirefoxAddonsWithout(text, id); });
  // Chromium's two files are changed in order and the clean stops at the first refusal. A
  // Preferences change already made stays with the remover.
  for (const char* file : {"Preferences", "Secure Preferences"}) {
    TRemoveResult changed =
        ChangeSettings(remover, browser.Profile + "/" + file, object.Name,
                       [&](std::string_view text) { return ChromiumPreferencesWithout(text, id); });
    if (!changed.Removed) return changed;
  }
  return {true, {}};
}

}  // namespace

// An object without browser data did not come from this kind. "policy" goes to the policy clean
// and any other kind to the extension clean.
TRemoveResult CleanBrowserObject(const TFoundObject& object, TObjectRemover& remover) {
  if (!object.Browser) return {false, "not a browser object"};
  return object.Kind == "policy" ? CleanPolicy(object, *object.Browser, remover)
                                 : CleanExtension(object, *object.Browser, remover);
}

// The host resolver accepts only absolute paths that exist as they are. A target's resolver
// captures MACHINE by reference, one reason it must outlive the kind.
TBrowserExtensions::TBrowserExtensions(const TExtensionList& list, TMachine& machine,
                                       TBrowserScanPlaces places)
    : FList(&list), FMachine(machine), FPlaces(std::move(places)) {
  if (machine.Kind() == mkHost)
    FResolve = [](const std::string& path) -> std::optional<std::string> {
      std::error_code ignored;
      if (path.starts_with("/") && std::filesystem::exists(path, ignored)) return path;
      return std::nullopt;
    };
  else
    FResolve = [&machine](const std::string& path) { return machine.Resolve(path); };
  // Profiles of all folders are flattened in folder order, and step k (k >= 1) examines
  // FProfiles[k - 1]. Only Firefox discovery is given the resolver.
  for (const TBrowserFolder& folder : MachineBrowserFolders(machine, FPlaces.Homes)) {
    std::vector<TBrowserProfile> profiles = folder.Family == bfFirefox
                                                ? FirefoxProfiles(folder, FResolve, FWarnings)
                                                : ChromiumProfiles(folder, FWarnings);
    for (TBrowserProfile& profile : profiles) FProfiles.push_back(std::move(profile));
  }
}

// Delegating with the empty list lets profile discovery run now. Clearing FList afterwards makes
// List() wait on the future the first time it is called.
TBrowserExtensions::TBrowserExtensions(
    std::shared_future<std::shared_ptr<const TExtensionList>> list, TMachine& machine,
    TBrowserScanPlaces places)
    : TBrowserExtensions(TExtensionList::Empty(), machine, std::move(places)) {
  FPending = std::move(list);
  FList = nullptr;
}

const TExtensionList& TBrowserExtensions::List() {
  if (!FList) {
    // Kept alive by the future, which this kind holds.
    const std::shared_ptr<const TExtensionList>& loaded = FPending.get();
    // A null result means no list, and the empty one then matches nothing.
    FList = loaded ? loaded.get() : &TExtensionList::Empty();
  }
  return *FList;
}

// Warnings are cleared once passed, so each reaches the log only once.
void TBrowserExtensions::PassWarnings(TFoundSink& sink) {
  for (const std::string& warning : FWarnings) sink.Warning(warning);
  FWarnings.clear();
}

// Step 0 is the policies and step n is profile n - 1. STEP must be below StepCount(), since the
// index is not checked.
void TBrowserExtensions::Examine(int step, TFoundSink& sink) {
  if (step == 0)
    ExaminePolicies(sink);
  else
    ExamineProfile(FProfiles[static_cast<size_t>(step - 1)], sink);
  PassWarnings(sink);
}

void TBrowserExtensions::ExaminePolicies(TFoundSink& sink) {
  sink.Examining("Browser policies");
  std::vector<TPolicyInstall> installs;
  if (FMachine.Kind() == mkHost) {
    installs = LinuxPolicyInstalls(FPlaces.PolicyRoot, FWarnings);
  } else {
    // A target's policies live in its registry: the machine's once, each profile's own.
    const TRegistryBits view = FMachine.Views().back();
    const bool wine = FMachine.Kind() == mkWine;
    // Where each root's values lie on disk, and the key prefix their file's own root leaves
    // out: a hive holds what is below HKLM\SOFTWARE or HKCU; system.reg and user.reg hold
    // whole HKLM and HKCU.
    auto add = [&](std::vector<TPolicyInstall> found, const std::string& file,
                   const std::string& rootPrefix, const std::string& profileName) {
      for (TPolicyInstall& install : found) {
        TRegistryPlace place{file, {}};
        // The prefix is compared without regard to case. For example "HKLM\SOFTWARE\Policies\X"
        // with prefix "HKLM\SOFTWARE\" leaves Key "Policies\X"; with no match Key stays empty and
        // a clean is refused.
        if (install.File.size() > rootPrefix.size() &&
            SameText(install.File.substr(0, rootPrefix.size()), rootPrefix))
          place.Key = install.File.substr(rootPrefix.size());
        FRegistryPlaces.push_back(std::move(place));
        // The profile name is added only after the key was taken from File, so it appears in what
        // is shown but not in the key.
        if (!profileName.empty()) install.File += " (" + profileName + ")";
        installs.push_back(std::move(install));
      }
    };
    // Wine keeps HKLM in system.reg in the prefix folder. Windows keeps it in the SOFTWARE hive
    // under System32\config, whatever the case of either name on disk.
    const std::string machineFile =
        wine ? FileIn(FMachine.Path(), "system.reg")
             : FileIn(FMachine.Resolve("C:\\Windows\\System32\\config").value_or(""), "SOFTWARE");
    const std::string machinePrefix = wine ? "HKLM\\" : "HKLM\\SOFTWARE\\";
    for (size_t profile = 0; profile < FMachine.Profiles().size(); ++profile) {
      std::unique_ptr<SystemFolders> values = FMachine.Folders(profile, view);
      const TMachineProfile& owner = FMachine.Profiles()[profile];
      // Machine-wide entries are read once, through profile 0's folders, so they are not repeated
      // for each profile.
      if (profile == 0) {
        add(RegistryPolicyInstalls(*values, rrLocalMachine, FWarnings), machineFile, machinePrefix,
            {});
        add(RegistryExternalInstalls(*values, rrLocalMachine), machineFile, machinePrefix, {});
      }
      // Under Wine every profile maps to the same user.reg; Windows uses each profile's own
      // NTUSER.DAT.
      const std::string userFile =
          wine ? FileIn(FMachine.Path(), "user.reg") : FileIn(owner.LinuxFolder, "NTUSER.DAT");
      add(RegistryPolicyInstalls(*values, rrCurrentUser, FWarnings), userFile, "HKCU\\",
          owner.Name);
      add(RegistryExternalInstalls(*values, rrCurrentUser), userFile, "HKCU\\", owner.Name);
    }
  }
  // Only installs whose ID and family are on the list become objects; the rest are dropped
  // silently.
  for (size_t index = 0; index < installs.size(); ++index) {
    const TPolicyInstall& install = installs[index];
    const std::optional<TListedExtension> listed = List().Find(install.Id, install.Family);
    if (!listed) continue;
    std::vector<std::string> details = {"Browser: " + install.Browser,
                                        "Setting: " + install.Setting};
    if (!install.Mode.empty()) details.push_back("Installation mode: " + install.Mode);
    details.push_back("Threat: " + listed->Threat);
    // A registry key is no path on this machine.
    const bool registry = !install.File.starts_with("/");
    TBrowserObject browser{install.Browser, install.Family, FMachine.Kind(), install.Id, {}, {},
                           install.Setting, registry};
    // The index guard keeps a registry install without a matching place from reading out of range.
    // Such an object is then refused when cleaned.
    if (registry && index < FRegistryPlaces.size()) {
      browser.RegistryFile = FRegistryPlaces[index].File;
      browser.RegistryKey = FRegistryPlaces[index].Key;
      browser.RegistryValue = install.Value;
      browser.Unremovable = install.Unremovable;
    }
    // A registry policy gets an empty Path, so CleanObject keys it by Location. The ID serves as
    // both Signature and Expanded.
    sink.Found({"policy",
                listed->Name,
                install.Id,
                install.Id,
                install.Browser + " " + install.Setting + " " + install.Id + ": " + install.File,
                registry ? std::string() : install.File,
                {},
                std::move(details),
                std::nullopt,
                std::move(browser)});
  }
}

// Unless EveryExtension is set, the filter passes only listed IDs, so unlisted extensions are not
// read in full.
void TBrowserExtensions::ExamineProfile(const TBrowserProfile& profile, TFoundSink& sink) {
  sink.Examining(profile.Browser + ", " + profile.Folder);
  TExtensionFilter wanted;
  if (!FPlaces.EveryExtension)
    wanted = [this, &profile](const std::string& id) {
      return List().Find(id, profile.Family).has_value();
    };
  std::vector<TInstalledExtension> extensions =
      profile.Family == bfFirefox ? FirefoxExtensions(profile, FResolve, FWarnings, wanted)
                                  : ChromiumExtensions(profile, FResolve, FWarnings, wanted);
  for (TInstalledExtension& extension : extensions) {
    // Only listed extensions are reported, but every extension read is kept in FInstalled below.
    if (const std::optional<TListedExtension> listed = List().Find(extension.Id, profile.Family)) {
      std::vector<std::string> details = {"Browser: " + profile.Browser,
                                          "Profile: " + profile.Folder + " (" + profile.Name + ")",
                                          "Threat: " + listed->Threat};
      if (!extension.Overrides.empty())
        details.push_back("Takes over: " + Joined(extension.Overrides));
      if (!extension.LoadedFrom.empty())
        details.push_back("Loaded from: " + extension.LoadedFrom +
                          " (outside the profile: a clean leaves it in place)");
      const std::string shown =
          extension.Path.empty() ? profile.Path + " (" + extension.Id + ")" : extension.Path;
      std::vector<std::string> profiles;
      if (!profile.MachineProfile.empty()) profiles.push_back(profile.MachineProfile);
      // The name the profile shows is what the user knows it by; the list's may differ.
      TBrowserObject browser{profile.Browser, profile.Family, FMachine.Kind(),
                             extension.Id,    profile.Path,   profile.LockFolder};
      if (!profile.LeftInPlace.empty()) {
        browser.Unremovable = profile.LeftInPlace;
        details.push_back("Left in place: " + profile.LeftInPlace);
      }
      // When the extension's own name is just its ID, the list's name is shown instead.
      sink.Found({"extension", extension.Name == extension.Id ? listed->Name : extension.Name,
                  extension.Id, extension.Id,
                  profile.Browser + ", " + profile.Folder + ": " + shown, extension.Path,
                  std::move(profiles), std::move(details), std::nullopt, std::move(browser)});
    }
    FInstalled.push_back(std::move(extension));
  }
}

}  // namespace grendix
