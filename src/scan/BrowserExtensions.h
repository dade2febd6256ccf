#pragma once
// The browser extensions on the list of unwanted ones: each one installed in a profile of a
// browser of the machine, and each policy or external-install entry that installs one. Every
// extension of every profile, listed or not, is kept for the report.

#include "browsers/BrowserPlaces.h"
#include "browsers/BrowserProfile.h"
#include "browsers/ExtensionList.h"
#include "browsers/InstalledExtension.h"
#include "scan/ObjectKind.h"
#include "targets/Machine.h"

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace grendix {

// Where the host's browsers and policies are looked for.
struct TBrowserScanPlaces {
  THomeChoice Homes = HomeChoiceForThisProcess();
  std::string PolicyRoot = "/";  // the host's policy and external-install files lie below it
  // Every extension kept for the report, not only the listed ones, whose manifests are read too.
  bool EveryExtension = false;
};

class TBrowserExtensions : public TObjectKind {
 public:
  // LIST and MACHINE must outlive the kind. The browsers and their profiles are found here: one
  // step for the policies, then one per profile.
  TBrowserExtensions(const TExtensionList& list, TMachine& machine, TBrowserScanPlaces places = {});
  // The same with a list still being loaded (a null list: none): the first step waits for it, so
  // that its loading runs beside the browsers' discovery and the steps of the kinds before this.
  TBrowserExtensions(std::shared_future<std::shared_ptr<const TExtensionList>> list,
                     TMachine& machine, TBrowserScanPlaces places = {});

  int StepCount() const override { return static_cast<int>(FProfiles.size()) + 1; }
  void Examine(int step, TFoundSink& sink) override;

  // The extensions of the profiles examined so far: with EveryExtension every one, else the
  // listed ones.
  const std::vector<TInstalledExtension>& Installed() const { return FInstalled; }

 private:
  void ExaminePolicies(TFoundSink& sink);
  void ExamineProfile(const TBrowserProfile& profile, TFoundSink& sink);
  void PassWarnings(TFoundSink& sink);

  const TExtensionList& List();

  std::shared_future<std::shared_ptr<const TExtensionList>> FPending;
  const TExtensionList* FList = nullptr;
  TMachine& FMachine;
  TBrowserScanPlaces FPlaces;
  TPathResolver FResolve;
  std::vector<TBrowserProfile> FProfiles;
  std::vector<std::string> FWarnings;
  std::vector<TInstalledExtension> FInstalled;
  // Where each registry install of the policy step lies: its file and its key from the file's
  // root.
  struct TRegistryPlace {
    std::string File, Key;
  };
  std::vector<TRegistryPlace> FRegistryPlaces;
};

// Cleans the browser extension or policy OBJECT this kind found through REMOVER. Never while the
// browser runs on the extension's profile ("close <browser> first"). A policy: the file
// rewritten without the entry. An extension: its folder into the quarantine, then the profile's
// settings rewritten without its entry (Chromium: Preferences, Secure Preferences and its
// signature there; Firefox: extensions.json). Every changed file stays restorable through the
// remover.
TRemoveResult CleanBrowserObject(const TFoundObject& object, TObjectRemover& remover);

}  // namespace grendix
