// Kestrune Grendix: start-up and end.

#include "app/Host.h"
#include "app/ProcessState.h"
#include "app/ScanDate.h"
#include "app/window/FontSubstitutes.h"
#include "app/window/Form1.h"
#include "app/window/QtMessageBoxes.h"
#include "core/Branding.h"
#include "database/Database.h"
#include "options/optscan.h"
#include "platform/ExecutableFolder.h"
#include "update/qt/QtHandOver.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv) {
  using namespace grendix;
  // Module start: the three process-wide lists, the flags false and the count 0.
  TProcessState state;

  QApplication app(argc, argv);
  std::setlocale(LC_ALL, "");  // date and time texts follow the user's LC_TIME
  QApplication::setApplicationDisplayName(QString::fromUtf8(ApplicationTitle));
  QApplication::setApplicationName("grendix");
  QApplication::setDesktopFileName("grendix");
  RegisterFontSubstitutes();

  THost host;
  TQtMessageBoxes boxes;
  TScanServices scanServices = host.ScanServices(boxes);
  TForm1Services services;
  services.Scan = &scanServices;
  services.ReadScanDate = [&host] { return ReadScanDate(host.Registry); };
  services.LoadDatabase = [](const std::string& path, TTextList& lines) {
    LoadDatabase(path, lines);
  };
  services.DatabasePath = ExecutableFolder() + "tbdb.dat";
  TUpdateServices updateServices;
  // Never destroyed: workers may still hand over after every window is gone.
  updateServices.HandOver = &TQtHandOver::Instance();
  updateServices.Transports = NewCurlTransport;
  updateServices.Boxes = &boxes;
  updateServices.Shell = &host.Shell;
  updateServices.SettingsFolder = [&host] { return host.SettingsFolder(); };
  updateServices.Host = host.UpdateOrigin.Host;
  updateServices.PublisherKey = host.UpdateOrigin.PublisherKey;
  updateServices.ConnectTo = host.UpdateOrigin.ConnectTo;
  services.Update = &updateServices;

  TForm1 form(state, services);                     // FormCreate loads the database
  Toptscan optscan(host.Folders, host.FolderTest);  // created hidden; nothing shows it
  form.show();
  return app.exec();
}
