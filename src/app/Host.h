#pragma once
// The running machine's services, put together once for the window and for grendix-scan.

#include "app/QuarantineCommands.h"
#include "app/ScanServices.h"
#include "app/ScanTarget.h"
#include "platform/FolderTest.h"
#include "platform/HostSystemFolders.h"
#include "platform/Registry.h"
#include "platform/SystemClock.h"
#include "platform/XdgShellOpen.h"
#include "quarantine/Quarantine.h"
#include "quarantine/RemovalPolicy.h"

#include <memory>
#include <string>
#include <vector>

namespace grendix {

// Where the update check looks: the build's settings, each open to an override from the
// environment for tests and deployments.
struct TUpdateOrigin {
  // GRENDIX_UPDATE_HOST when set and not empty, else the build's value (by default a name under
  // ".invalid", which never resolves).
  std::string Host;
  // The publisher's Ed25519 public key, base64: GRENDIX_PUBLISHER_KEY when set and not empty,
  // else the build's value.
  std::string PublisherKey;
  // GRENDIX_CONNECT_TO: "HOST:80:ADDRESS:PORT", where to connect instead of the host without
  // changing the request; empty: the host itself.
  std::string ConnectTo;
};

struct THostOptions {
  std::string DriveRoot = "/";  // where "X:" and a leading separator of expanded paths point
  std::string ValuesFile;       // fixed template values instead of the machine's; empty: none
  TScanTargetChoice Target;     // a Windows installation or a Wine prefix instead of the host
  // Where a scan of every user finds the login accounts.
  std::string PasswdFile = "/etc/passwd";
  std::string ShellsFile = "/etc/shells";
};

class THost {
 public:
  // Throws EGrendixError when OPTIONS name a target that is none.
  explicit THost(const THostOptions& options = {});
  ~THost();

  // The folder of the settings (log.txt, the quarantine, the setup program), created on demand.
  std::string SettingsFolder();

  // The machine the options chose: the host or the target, read afresh (the first scan takes
  // the target as the constructor opened it). Throws EGrendixError for a target of which
  // nothing can be scanned.
  std::unique_ptr<TMachine> OpenMachine();

  // Makes CHOICE the target of the scans from now on, opened here once to refuse a folder that is
  // no such target (EGrendixError; the target then stays as it was).
  void ChooseTarget(const TScanTargetChoice& choice);
  const TScanTargetChoice& Target() const { return FTarget; }
  // What the status bar shows while no scan runs: "Target: " and the target's description; empty
  // for the host.
  std::string IdleStatusBar() const;

  // The rule removals from MACHINE and restores to it pass: strictly inside its known folders,
  // never its protected folders nor the settings folder.
  TRemovalPolicy RemovalPolicy(TMachine& machine);
  // The machine the options chose, as a restore puts objects back on it.
  TRemovalPolicy RemovalPolicy();

  // The quarantine of the settings folder, restoring onto the machine the options chose; a Wine
  // prefix's registry file is not written back while its wineserver runs.
  TQuarantine OpenQuarantine();

  // The removal step for the objects found on MACHINE: its removal policy, then the quarantine.
  std::unique_ptr<TObjectRemover> RemoverFor(TMachine& machine);

  // The clock and system texts of the scan log.
  TScanTexts ScanTexts();

  // The scan's services on this machine; questions and notices go to BOXES.
  TScanServices ScanServices(TMessageBoxes& boxes);
  // The quarantine of the settings folder; objects go back to the chosen target, through its
  // removal policy.
  TQuarantineServices QuarantineServices(TMessageBoxes& boxes);

  TRegistry Registry;
  THostSystemFolders Folders;  // the machine's own, for the settings and protected folders
  TFolderTest FolderTest;      // Windows-style paths below the drive root, for the options window
  TSystemClock Clock;
  TXdgShellOpen Shell;
  const TUpdateOrigin UpdateOrigin;  // read once, here

  // The folders path templates are expanded with on the host: --values's, else the machine's.
  SystemFolders& TemplateFolders() { return FTemplateValues ? *FTemplateValues : Folders; }

 private:
  TScanTargetChoice FTarget;
  std::string FTargetDescription;
  std::unique_ptr<TTarget> FOpenedTarget;          // opened by the constructor, for the first scan
  std::unique_ptr<SystemFolders> FTemplateValues;  // from --values, else none
  const std::string FPasswdFile, FShellsFile;
};

}  // namespace grendix
