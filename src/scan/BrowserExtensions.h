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

#include <string>
#include <vector>

namespace grendix {

// Where the host's browsers and policies are looked for.
struct TBrowserScanPlaces {
  THomeChoice Homes = HomeChoiceForThisProcess();
  std::string PolicyRoot = "/";  // the host's policy and external-install files lie below it
};

class TBrowserExtensions : public TObjectKind {
 public:
  // LIST and MACHINE must outlive the kind. The browsers and their profiles are found here: one
  // step for the policies, then one per profile.
  TBrowserExtensions(const TExtensionList& list, TMachine& machine, TBrowserScanPlaces places = {});

  int StepCount() const override { return static_cast<int>(FProfiles.size()) + 1; }
  void Examine(int step, TFoundSink& sink) override;

  // Every extension of the profiles examined so far.
  const std::vector<TInstalledExtension>& Installed() const { return FInstalled; }

 private:
  void ExaminePolicies(TFoundSink& sink);
  void ExamineProfile(const TBrowserProfile& profile, TFoundSink& sink);
  void PassWarnings(TFoundSink& sink);

  const TExtensionList& FList;
  TMachine& FMachine;
  TBrowserScanPlaces FPlaces;
  TPathResolver FResolve;
  std::vector<TBrowserProfile> FProfiles;
  std::vector<std::string> FWarnings;
  std::vector<TInstalledExtension> FInstalled;
};

}  // namespace grendix
