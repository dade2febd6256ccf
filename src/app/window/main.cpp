// Kestrune Grendix: start-up and end.

#include "app/Host.h"
#include "app/ProcessState.h"
#include "app/ScanDate.h"
#include "app/window/FirstPaintProbe.h"
#include "app/window/FontSubstitutes.h"
#include "app/window/Form1.h"
#include "app/window/QtMessageBoxes.h"
#include "core/Branding.h"
#include "database/Database.h"
#include "options/optscan.h"
#include "platform/ExecutableFolder.h"

#include <QApplication>

#include <clocale>
#include <cstring>
#include <iostream>
#include <optional>

namespace {

constexpr const char* Help =
    "usage: grendix [Qt options]\n"
    "       grendix --help | --version\n"
    "\n"
    "Opens the Kestrune Grendix window: scan this machine for unwanted browser toolbars and\n"
    "adware, take what was found into the quarantine and check for a newer database.\n"
    "The window's process ends with exit status 1. Without a display, grendix-scan runs the same\n"
    "scan in a terminal. Qt's own options, such as -platform NAME, are accepted.\n";

// --help and --version are answered before Qt starts, so they work without a display.
// Returns the exit status when one of them was given.
std::optional<int> AnswerInformationOptions(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0)
      std::cout << Help;
    else if (std::strcmp(argv[i], "--version") == 0)
      std::cout << "grendix (Kestrune Grendix) " GRENDIX_VERSION "\n"
                << "database version " << grendix::BuildDate << "\n";
    else
      continue;
    std::cout.flush();
    return std::cout ? 0 : 1;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace grendix;
  if (std::optional<int> code = AnswerInformationOptions(argc, argv)) return *code;
  // Made first, so the lists outlive every window that works on them.
  TProcessState state;

  QApplication app(argc, argv);
  std::setlocale(LC_ALL, "");  // date and time texts follow the user's LC_TIME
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
  services.Shell = &host.Shell;
  services.SettingsFolder = [&host] { return host.SettingsFolder(); };

  TForm1 form(state, services);                     // FormCreate loads the database
  Toptscan optscan(host.Folders, host.FolderTest);  // created hidden; nothing shows it
  TFirstPaintProbe::InstallIfAsked(form);
  form.show();
  return app.exec();
}
