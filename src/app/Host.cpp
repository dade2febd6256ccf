#include "app/Host.h"

#include "app/DateTimeFormat.h"
#include "app/DateTimeText.h"
#include "app/EveryUserMachine.h"
#include "app/ScanDate.h"
#include "app/ScanLogFile.h"
#include "app/SettingsFolder.h"
#include "app/WindowsVersionText.h"
#include "browsers/BrowserPlaces.h"
#include "browsers/PolicyInstall.h"
#include "core/Errors.h"
#include "core/Path.h"
#include "platform/FixedSystemFolders.h"
#include "quarantine/Quarantine.h"
#include "quarantine/QuarantineRemover.h"
#include "scan/Leftovers.h"
#include "targets/HostMachine.h"
#include "targets/RegistryEdit.h"

#include <cstdlib>
#include <filesystem>

namespace grendix {
namespace {

std::string FromEnvironment(const char* name, const char* builtIn) {
  const char* value = std::getenv(name);
  return (value && *value) ? std::string(value) : std::string(builtIn);
}

TUpdateOrigin ReadUpdateOrigin() {
  return {FromEnvironment("GRENDIX_UPDATE_HOST", GRENDIX_DEFAULT_UPDATE_HOST),
          FromEnvironment("GRENDIX_PUBLISHER_KEY", GRENDIX_DEFAULT_PUBLISHER_KEY),
          FromEnvironment("GRENDIX_CONNECT_TO", "")};
}

}  // namespace

THost::THost(const THostOptions& options)
    : Folders(Registry.StringReader()),
      FolderTest(options.DriveRoot),
      UpdateOrigin(ReadUpdateOrigin()),
      FPasswdFile(options.PasswdFile),
      FShellsFile(options.ShellsFile) {
  if (!options.ValuesFile.empty())
    FTemplateValues =
        std::make_unique<TFixedSystemFolders>(LoadSystemFolderValues(options.ValuesFile));
  ChooseTarget(options.Target);
}

void THost::ChooseTarget(const TScanTargetChoice& choice) {
  TScanTargetChoice chosen = choice;
  // Taken once, here: a clean that ran from another working folder would find nothing of a
  // relative target inside the folders it checked.
  if (chosen.Kind != stHost && !chosen.Path.empty())
    chosen.Path =
        WithoutTrailingSlashes(std::filesystem::absolute(chosen.Path).lexically_normal().string());
  // Opening the target here refuses a folder that is none; the next scan takes this opening,
  // later scans read the target afresh.
  std::unique_ptr<TTarget> opened = OpenScanTarget(chosen);
  FTargetDescription = opened                       ? opened->Description()
                       : chosen.Kind == stEveryUser ? "every user of this computer"
                                                    : std::string();
  FOpenedTarget = std::move(opened);
  FTarget = std::move(chosen);
}

std::string THost::IdleStatusBar() const {
  return FTargetDescription.empty() ? std::string() : "Target: " + FTargetDescription;
}

THost::~THost() = default;

std::string THost::SettingsFolder() {
  return grendix::SettingsFolder(Folders);
}

std::unique_ptr<TMachine> THost::OpenMachine() {
  std::unique_ptr<TTarget> target =
      FOpenedTarget ? std::move(FOpenedTarget) : OpenScanTarget(FTarget);
  if (!target && FTarget.Kind == stEveryUser)
    return std::make_unique<TEveryUserMachine>(LoginAccounts(FPasswdFile, FShellsFile),
                                               HomeFolder(), TemplateFolders(),
                                               FolderTest.DriveRoot());
  if (!target)
    return std::make_unique<THostMachine>(TemplateFolders(), Folders, FolderTest.DriveRoot());
  // A scan that could look at nothing must not end in "Your system is clean!".
  if (target->NothingScannable())
    throw EGrendixError("nothing of " + target->Path() + " could be scanned");
  return target;
}

TRemovalPolicy THost::RemovalPolicy(TMachine& machine) {
  // The files a clean may change: on a target, its own (browser files, registry files); on the
  // host, the browsers' user-data folders of the homes the scan looks at, and the policy folders.
  // The browsers' folders are known folders too: the browser kind finds extensions in every
  // login's home when run as root, not only in the homes the machine's profiles have.
  std::vector<std::string> settingsFileFolders;
  std::vector<std::string> known = machine.KnownFolders();
  if (machine.Kind() == mkHost) {
    for (const TBrowserFolder& folder :
         MachineBrowserFolders(machine, HomeChoiceForThisProcess())) {
      settingsFileFolders.push_back(folder.Path);
      known.push_back(folder.Path);
    }
    for (std::string& folder : LinuxPolicyFolders(machine.Path()))
      settingsFileFolders.push_back(std::move(folder));
  } else {
    settingsFileFolders.push_back(machine.Path());
  }
  return TRemovalPolicy(std::move(known), machine.ProtectedFolders(), SettingsFolder(),
                        std::move(settingsFileFolders));
}

TRemovalPolicy THost::RemovalPolicy() {
  return RemovalPolicy(*OpenMachine());
}

TQuarantine THost::OpenQuarantine() {
  TQuarantine quarantine(TQuarantine::FolderIn(SettingsFolder()), RemovalPolicy());
  quarantine.SetRestoreCheck(RegistryFileBusy);
  return quarantine;
}

std::unique_ptr<TObjectRemover> THost::RemoverFor(TMachine& machine) {
  // Made when the clean starts: the machine's folders as the scan saw them.
  return std::make_unique<TQuarantineRemover>(RemovalPolicy(machine), SettingsFolder());
}

TScanTexts THost::ScanTexts() {
  return {[this] { return DateText(Clock); }, [this] { return TimeText(Clock); },
          [] { return WindowsVersionText(); }};
}

TScanServices THost::ScanServices(TMessageBoxes& boxes) {
  TScanServices s;
  s.OpenMachine = [this] { return OpenMachine(); };
  s.WriteScanDate = [this](const std::string& text) { WriteScanDate(Registry, text); };
  s.Texts = ScanTexts();
  s.SaveLog = [this](const TTextList& log) { SaveScanLog(log, Folders); };
  s.OpenLog = [this] { OpenScanLog(Shell, Folders); };
  s.Boxes = &boxes;
  s.RemoverFor = [this](TMachine& machine) { return RemoverFor(machine); };
  s.Leftovers = [](TMachine& machine) -> std::unique_ptr<TObjectKind> {
    return std::make_unique<TLeftovers>(machine);
  };
  s.IdleStatusBar = IdleStatusBar();
  return s;
}

TQuarantineServices THost::QuarantineServices(TMessageBoxes& boxes) {
  TQuarantineServices s;
  auto folder = [this] { return TQuarantine::FolderIn(SettingsFolder()); };
  s.List = [folder] { return TQuarantine(folder()).List(); };
  // Objects go back through the removal policy of the target chosen now.
  s.Restore = [this](const std::string& id) { return OpenQuarantine().RestoreGroup(id); };
  s.Delete = [folder](const std::string& id) { return TQuarantine(folder()).Delete(id); };
  s.RestoreLastClean = [this] { return OpenQuarantine().RestoreLastClean(); };
  s.DateTimeText = [](std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    const TDateTimeFormat format = LocaleDateTimeFormat();
    return FormatDateText(format, local) + " " + FormatTimeText(format, local);
  };
  s.Boxes = &boxes;
  return s;
}

}  // namespace grendix
