#include "app/Host.h"

#include "app/DateTimeText.h"
#include "app/ScanDate.h"
#include "app/ScanLogFile.h"
#include "app/SettingsFolder.h"
#include "app/WindowsVersionText.h"
#include "platform/FixedSystemFolders.h"
#include "database/PathTemplate.h"

namespace grendix {

THost::THost(const THostOptions& options)
    : Folders(Registry.StringReader()),
      FolderTest(options.DriveRoot),
      Remover(FolderTest, Folders, [this] { return SettingsFolder(); }) {
  if (!options.ValuesFile.empty())
    FTemplateValues =
        std::make_unique<TFixedSystemFolders>(LoadSystemFolderValues(options.ValuesFile));
}

std::string THost::SettingsFolder() {
  return grendix::SettingsFolder(Folders);
}

TScanServices THost::ScanServices(TMessageBoxes& boxes) {
  TScanServices s;
  s.ExpandPathTemplate = [this](const std::string& t) {
    return ExpandPathTemplate(t, TemplateFolders());
  };
  s.IsFolder = [this](const std::string& path) { return FolderTest.IsFolder(path); };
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
