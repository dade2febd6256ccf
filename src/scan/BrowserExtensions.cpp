#include "scan/BrowserExtensions.h"

#include "browsers/PolicyInstall.h"

#include <filesystem>

namespace grendix {
namespace {

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

}  // namespace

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
  for (const TBrowserFolder& folder : MachineBrowserFolders(machine, FPlaces.Homes)) {
    std::vector<TBrowserProfile> profiles = folder.Family == bfFirefox
                                                ? FirefoxProfiles(folder, FResolve, FWarnings)
                                                : ChromiumProfiles(folder, FWarnings);
    for (TBrowserProfile& profile : profiles) FProfiles.push_back(std::move(profile));
  }
}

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
    FList = loaded ? loaded.get() : &TExtensionList::Empty();
  }
  return *FList;
}

void TBrowserExtensions::PassWarnings(TFoundSink& sink) {
  for (const std::string& warning : FWarnings) sink.Warning(warning);
  FWarnings.clear();
}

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
    for (size_t profile = 0; profile < FMachine.Profiles().size(); ++profile) {
      std::unique_ptr<SystemFolders> values = FMachine.Folders(profile, view);
      if (profile == 0)
        for (TPolicyInstall& install : RegistryPolicyInstalls(*values, rrLocalMachine, FWarnings))
          installs.push_back(std::move(install));
      for (TPolicyInstall& install : RegistryPolicyInstalls(*values, rrCurrentUser, FWarnings)) {
        install.File += " (" + FMachine.Profiles()[profile].Name + ")";
        installs.push_back(std::move(install));
      }
    }
  }
  for (const TPolicyInstall& install : installs) {
    const TListedExtension* listed = List().Find(install.Id, install.Family);
    if (!listed) continue;
    std::vector<std::string> details = {"Browser: " + install.Browser,
                                        "Setting: " + install.Setting};
    if (!install.Mode.empty()) details.push_back("Installation mode: " + install.Mode);
    details.push_back("Threat: " + listed->Threat);
    sink.Found({"policy",
                listed->Name,
                install.Id,
                install.Id,
                install.Browser + " " + install.Setting + " " + install.Id + ": " + install.File,
                // A registry key is no path on this machine.
                install.File.starts_with("/") ? install.File : std::string(),
                {},
                std::move(details),
                std::nullopt});
  }
}

void TBrowserExtensions::ExamineProfile(const TBrowserProfile& profile, TFoundSink& sink) {
  sink.Examining(profile.Browser + ", " + profile.Folder);
  TExtensionFilter wanted;
  if (!FPlaces.EveryExtension)
    wanted = [this, &profile](const std::string& id) {
      return List().Find(id, profile.Family) != nullptr;
    };
  std::vector<TInstalledExtension> extensions =
      profile.Family == bfFirefox ? FirefoxExtensions(profile, FResolve, FWarnings, wanted)
                                  : ChromiumExtensions(profile, FResolve, FWarnings, wanted);
  for (TInstalledExtension& extension : extensions) {
    if (const TListedExtension* listed = List().Find(extension.Id, profile.Family)) {
      std::vector<std::string> details = {"Browser: " + profile.Browser,
                                          "Profile: " + profile.Folder + " (" + profile.Name + ")",
                                          "Threat: " + listed->Threat};
      if (!extension.Overrides.empty())
        details.push_back("Takes over: " + Joined(extension.Overrides));
      const std::string shown =
          extension.Path.empty() ? profile.Path + " (" + extension.Id + ")" : extension.Path;
      std::vector<std::string> profiles;
      if (!profile.MachineProfile.empty()) profiles.push_back(profile.MachineProfile);
      // The name the profile shows is what the user knows it by; the list's may differ.
      sink.Found({"extension", extension.Name == extension.Id ? listed->Name : extension.Name,
                  extension.Id, extension.Id,
                  profile.Browser + ", " + profile.Folder + ": " + shown, extension.Path,
                  std::move(profiles), std::move(details), std::nullopt});
    }
    FInstalled.push_back(std::move(extension));
  }
}

}  // namespace grendix
