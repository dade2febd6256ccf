#include "app/Host.h"

#include "app/DateTimeText.h"
#include "app/ScanDate.h"
#include "app/ScanLogFile.h"
#include "app/SettingsFolder.h"
#include "app/WindowsVersionText.h"
#include "database/FixedSystemFolders.h"
#include "database/PathTemplate.h"

#include <cstdlib>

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
      Remover(FolderTest, Folders, [this] { return SettingsFolder(); }),
      UpdateOrigin(ReadUpdateOrigin()) {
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
