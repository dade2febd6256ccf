#include "app/Host.h"

#include "app/DateTimeText.h"
#include "app/ScanDate.h"
#include "app/ScanLogFile.h"
#include "app/SettingsFolder.h"
#include "app/TargetScan.h"
#include "app/WindowsVersionText.h"
#include "database/PathTemplate.h"
#include "database/TemplateExpander.h"
#include "platform/FixedSystemFolders.h"
#include "platform/FolderSnapshot.h"
#include "quarantine/ProtectedFolders.h"

#include <cstdlib>

namespace grendix {
namespace {

// What one scan looks at: the special folders' values and the folders' listings, taken when a
// line first needs them and dropped when the next scan begins.
struct TScanSnapshot {
  std::unique_ptr<TTemplateExpander> Expander;
  std::unique_ptr<TFolderSnapshot> Folders;
};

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
      LinuxRemover([this] { return RemovalPolicy(); }, [this] { return SettingsFolder(); }),
      Remover(FolderTest, LinuxRemover),
      UpdateOrigin(ReadUpdateOrigin()),
      FTarget(options.Target) {
  if (!options.ValuesFile.empty())
    FTemplateValues =
        std::make_unique<TFixedSystemFolders>(LoadSystemFolderValues(options.ValuesFile));
  // Each scan reads the target afresh; opening it here only refuses a folder that is none.
  if (std::unique_ptr<TTarget> target = OpenScanTarget(FTarget))
    FTargetDescription = target->Description();
}

THost::~THost() = default;

TTargetScan& THost::TargetScan() {
  if (!FTargetScan) FTargetScan = std::make_unique<TTargetScan>(FTarget);
  return *FTargetScan;
}

std::string THost::SettingsFolder() {
  return grendix::SettingsFolder(Folders);
}

std::vector<std::string> THost::TokenFolders() {
  std::vector<std::string> folders;
  for (std::string_view token : PathTemplateTokens())
    if (token != "%%user%%")
      folders.push_back(ExpandPathTemplate(std::string(token), TemplateFolders()));
  return folders;
}

TRemovalPolicy THost::RemovalPolicy() {
  const std::string settings = SettingsFolder();
  std::vector<std::string> known;
  if (FTarget.Kind != stHost) {
    known = TargetScan().KnownFolders();
  } else {
    known.push_back(FolderTest.DriveRoot());  // "/" on the machine itself, which never counts
    for (const std::string& folder : TokenFolders())
      if (!folder.empty())
        if (std::optional<std::string> onDisk = FolderTest.Resolve(AnchoredAtDriveRoot(folder)))
          known.push_back(*onDisk);
  }
  return TRemovalPolicy(known, ProtectedFolders(Folders, settings), settings);
}

TScanServices THost::ScanServices(TMessageBoxes& boxes) {
  TScanServices s;
  auto snapshot = std::make_shared<TScanSnapshot>();
  s.ExpandPathTemplate = [this, snapshot](const std::string& t) {
    if (!snapshot->Expander)
      snapshot->Expander = std::make_unique<TTemplateExpander>(TemplateFolders());
    return snapshot->Expander->Expand(t);
  };
  s.IsFolder = [this, snapshot](const std::string& path) {
    if (!snapshot->Folders)
      snapshot->Folders = std::make_unique<TFolderSnapshot>(FolderTest.DriveRoot());
    // A path without a drive counts from the drive root, as the clean takes it, never from the
    // working folder.
    return snapshot->Folders->IsFolder(AnchoredAtDriveRoot(path));
  };
  // Every scan stores its date before it examines a line, so the last scan's snapshot ends here.
  s.WriteScanDate = [this, snapshot](const std::string& text) {
    *snapshot = TScanSnapshot();
    WriteScanDate(Registry, text);
  };
  s.DateText = [this] { return DateText(Clock); };
  s.TimeText = [this] { return TimeText(Clock); };
  s.WindowsVersionText = [] { return WindowsVersionText(); };
  s.SaveLog = [this](const TTextList& log) { SaveScanLog(log, Folders); };
  s.OpenLog = [this] { OpenScanLog(Shell, Folders); };
  s.Boxes = &boxes;
  s.Remover = &Remover;
  if (FTarget.Kind != stHost) {
    s.WriteScanDate = [this](const std::string& text) {
      FTargetScan.reset();
      WriteScanDate(Registry, text);
    };
    s.TargetLogLines = [this] { return TargetScan().LogLines(); };
    s.FindObjects = [this](const std::string& t) { return TargetScan().Find(t); };
    s.IdleStatusBar = "Target: " + FTargetDescription;
    s.Remover = &LinuxRemover;
  }
  return s;
}

}  // namespace grendix
