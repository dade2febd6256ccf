#include "app/Host.h"

#include "app/DateTimeText.h"
#include "app/ScanDate.h"
#include "app/ScanLogFile.h"
#include "app/SettingsFolder.h"
#include "app/WindowsVersionText.h"
#include "database/PathTemplate.h"
#include "platform/FixedSystemFolders.h"

namespace grendix {

THost::THost(const THostOptions& options)
    : Folders(Registry.StringReader()),
      FolderTest(options.DriveRoot),
      Remover(
          FolderTest, Folders, [this] { return SettingsFolder(); },
          [this] { return TokenFolders(); }) {
  if (!options.ValuesFile.empty())
    FTemplateValues =
        std::make_unique<TFixedSystemFolders>(LoadSystemFolderValues(options.ValuesFile));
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

TScanServices THost::ScanServices(TMessageBoxes& boxes) {
  TScanServices s;
  s.ExpandPathTemplate = [this](const std::string& t) {
    return ExpandPathTemplate(t, TemplateFolders());
  };
  // A path without a drive counts from the drive root, as the clean takes it, never from the
  // working folder.
  s.IsFolder = [this](const std::string& path) {
    return FolderTest.IsFolder(AnchoredAtDriveRoot(path));
  };
  s.WriteScanDate = [this](const std::string& text) { WriteScanDate(Registry, text); };
  s.DateText = [this] { return DateText(Clock); };
  s.TimeText = [this] { return TimeText(Clock); };
  s.WindowsVersionText = [] { return WindowsVersionText(); };
  s.SaveLog = [this](const TTextList& log) { SaveScanLog(log, Folders); };
  s.OpenLog = [this] { OpenScanLog(Shell, Folders); };
  s.Boxes = &boxes;
  s.Remover = &Remover;
  return s;
}

}  // namespace grendix
