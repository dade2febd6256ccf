#pragma once
// The running machine's services, put together once for the window and for grendix-scan.

#include "app/ScanServices.h"
#include "platform/FolderTest.h"
#include "platform/HostSystemFolders.h"
#include "platform/Registry.h"
#include "platform/SystemClock.h"
#include "platform/XdgShellOpen.h"
#include "quarantine/QuarantineRemover.h"

#include <memory>
#include <string>
#include <vector>

namespace grendix {

struct THostOptions {
  std::string DriveRoot = "/";  // where "X:" and a leading separator of expanded paths point
  std::string ValuesFile;       // fixed template values instead of the machine's; empty: none
};

class THost {
 public:
  explicit THost(const THostOptions& options = {});

  // The folder of the settings (log.txt, the quarantine, the setup program), created on demand.
  std::string SettingsFolder();

  // The folders the template tokens stand for, as the templates expand them.
  std::vector<std::string> TokenFolders();

  // The scan's services on this machine; questions and notices go to BOXES.
  TScanServices ScanServices(TMessageBoxes& boxes);

  TRegistry Registry;
  THostSystemFolders Folders;  // the machine's own, for the settings and protected folders
  TFolderTest FolderTest;
  TSystemClock Clock;
  TXdgShellOpen Shell;
  TQuarantineRemover Remover;

 private:
  std::unique_ptr<SystemFolders> FTemplateValues;  // from --values, else none
  SystemFolders& TemplateFolders() { return FTemplateValues ? *FTemplateValues : Folders; }
};

}  // namespace grendix
