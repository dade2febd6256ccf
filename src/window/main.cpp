// Kestrune Grendix: start-up and end.

#include "app/DatabaseVersionText.h"
#include "app/EveryUserMachine.h"
#include "app/ExtensionListFile.h"
#include "app/Host.h"
#include "app/ProcessState.h"
#include "app/ScanDate.h"
#include "app/ScanTarget.h"
#include "app/TargetChoices.h"
#include "core/Branding.h"
#include "core/Errors.h"
#include "database/DatabaseLoad.h"
#include "options/ScanFoldersWindow.h"
#include "platform/ExecutableFolder.h"
#include "update/TransportModule.h"
#include "update/qt/QtHandOver.h"
#include "window/FirstPaintProbe.h"
#include "window/FontSubstitutes.h"
#include "window/MainWindow.h"
#include "window/QtMessageBoxes.h"

#include <QApplication>

#include <unistd.h>

#include <clocale>
#include <cstring>
#include <exception>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr const char* Help =
    "usage: grendix [--windows DIR | --wine PREFIX] [Qt options]\n"
    "       grendix --help | -h | --version | -V\n"
    "\n"
    "Opens the Kestrune Grendix window: scan this machine for unwanted browser toolbars and\n"
    "adware, take what was found into the quarantine and check for a newer database.\n"
    "The window's process ends with exit status 1. Without a display, grendix-scan runs the same\n"
    "scan in a terminal. Qt's own options, such as -platform NAME, are accepted.\n"
    "\n"
    "  --windows DIR   scan and clean the Windows installation whose system drive is DIR\n"
    "  --wine PREFIX   scan and clean the Wine prefix PREFIX (only its drive_c)\n"
    "  --help (-h)     print this help\n"
    "  --version (-V)  print the program's version and its database's\n";

// Qt's own options, which it also takes with two dashes; any other option is refused before a
// window opens.
constexpr const char* QtOptions[] = {"platform",
                                     "platformpluginpath",
                                     "platformtheme",
                                     "plugin",
                                     "qwindowgeometry",
                                     "qwindowicon",
                                     "qwindowtitle",
                                     "reverse",
                                     "session",
                                     "display",
                                     "geometry",
                                     "style",
                                     "stylesheet",
                                     "widgetcount",
                                     "nograb",
                                     "dograb",
                                     "sync",
                                     "name",
                                     "title",
                                     "visual",
                                     "ncols",
                                     "cmap",
                                     "fn",
                                     "font",
                                     "bg",
                                     "background",
                                     "fg",
                                     "foreground",
                                     "btn",
                                     "button",
                                     "im",
                                     "inputstyle",
                                     "qmljsdebugger",
                                     "testability",
                                     "qwindowopacity",
                                     "qwindowstate"};

bool IsQtOption(const std::string& word) {
  std::string name = word.substr(word.rfind('-', 1) + 1);
  name = name.substr(0, name.find('='));
  for (const char* option : QtOptions)
    if (name == option) return true;
  return false;
}

// --help and --version are answered before Qt starts, so they work without a display.
// Returns the exit status when one of them was given.
std::optional<int> AnswerInformationOptions(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout << Help;
    } else if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-V") == 0) {
      // What the window would load, so the version and the Welcome page agree.
      grendix::TTextList lines;
      const grendix::TDatabaseLoad load =
          grendix::LoadDatabaseFile(grendix::ExecutableFolder() + "tbdb.dat", lines);
      std::cout << "grendix (Kestrune Grendix) " GRENDIX_VERSION "\n"
                << grendix::DatabaseVersionLine(load) << "\n";
    } else {
      continue;
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
  }
  return std::nullopt;
}

// Takes --windows DIR and --wine PREFIX (also "--name=value") out of ARGV, so that Qt sees only
// its own options, into CHOICE. Returns the usage error, or empty text.
std::string TakeTargetOptions(int& argc, char** argv, grendix::TScanTargetChoice& choice) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    const size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    grendix::TScanTargetKind kind;
    if (name == "--windows")
      kind = grendix::stWindows;
    else if (name == "--wine")
      kind = grendix::stWine;
    else if (word.starts_with("--") && !IsQtOption(word))
      return "unknown option " + name;
    else {
      argv[kept++] = argv[i];
      continue;
    }
    std::string value;
    if (equals != std::string::npos)
      value = word.substr(equals + 1);
    else if (i + 1 < argc)
      value = argv[++i];
    if (value.empty()) return name + " needs a value";
    if (choice.Kind != grendix::stHost) return "--windows and --wine cannot be combined";
    choice = {kind, value};
  }
  argc = kept;
  argv[argc] = nullptr;
  return std::string();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace grendix;
  if (std::optional<int> code = AnswerInformationOptions(argc, argv)) return *code;
  THostOptions hostOptions;
  if (std::string error = TakeTargetOptions(argc, argv, hostOptions.Target); !error.empty()) {
    std::cerr << "grendix: " << error << "\n" << Help;
    return 2;
  }
  // A folder that is no such target is refused before any window opens; the target opened to
  // check it serves the first scan.
  std::unique_ptr<THost> hostHolder;
  try {
    hostHolder = std::make_unique<THost>(hostOptions);
  } catch (const std::exception& error) {
    std::cerr << "grendix: " << error.what() << "\n";
    return 2;
  }
  THost& host = *hostHolder;
  // Made first, so the lists outlive every window that works on them.
  TProcessState state;

  QApplication app(argc, argv);
  // Qt has taken its own options out; whatever is left is nobody's.
  if (argc > 1) {
    std::cerr << "grendix: unexpected argument \"" << argv[1] << "\"\n" << Help;
    return 2;
  }
  std::setlocale(LC_ALL, "");  // date and time texts follow the user's LC_TIME
  QApplication::setApplicationName("grendix");
  QApplication::setDesktopFileName("grendix");
  RegisterFontSubstitutes();

  TQtMessageBoxes boxes;
  TScanServices scanServices = host.ScanServices(boxes);
  // The list is read by the first scan, not at start-up: unpacking it takes longer than the first
  // paint. Without it the scan looks for folders only, as before the list was shipped.
  scanServices.Extensions =
      std::async(std::launch::deferred, [file = ExecutableFolder() + ExtensionListFileName] {
        try {
          return LoadExtensionListFile(file);
        } catch (const std::exception& error) {
          std::cerr << "grendix: " << ErrorMessage(error) << "\n";
          return std::shared_ptr<const TExtensionList>();
        }
      }).share();
  TMainWindowServices services;
  services.Scan = &scanServices;
  services.ReadScanDate = [&host] { return ReadScanDate(host.Registry); };
  services.LoadDatabase = LoadDatabaseFile;
  services.DatabasePath = ExecutableFolder() + "tbdb.dat";
  TUpdateServices updateServices;
  // Never destroyed: workers may still hand over after every window is gone.
  updateServices.HandOver = &TQtHandOver::Instance();
  // libcurl is loaded with the first download, not at start-up.
  updateServices.Transports = TTransportModule::BesideProgram();
  updateServices.Boxes = &boxes;
  updateServices.Shell = &host.Shell;
  updateServices.SettingsFolder = [&host] { return host.SettingsFolder(); };
  updateServices.Host = host.UpdateOrigin.Host;
  updateServices.PublisherKey = host.UpdateOrigin.PublisherKey;
  updateServices.ConnectTo = host.UpdateOrigin.ConnectTo;
  services.Update = &updateServices;
  // Only root can read, and clean, the other users' folders.
  services.ListTargets = [](const TScanTargetChoice& current) {
    std::optional<std::vector<std::string>> everyUser;
    if (::geteuid() == 0) {
      everyUser.emplace();
      for (const TLogin& login : LoginAccounts()) everyUser->push_back(login.Name);
    }
    return TargetEntries(DiscoverTargets(TDiscoveryPlaces::FromEnvironment()), current, everyUser);
  };
  services.ChooseTarget = [&host, &scanServices](const TScanTargetChoice& choice) {
    host.ChooseTarget(choice);
    scanServices.IdleStatusBar = host.IdleStatusBar();
    return scanServices.IdleStatusBar;
  };
  services.Target = host.Target();
  TQuarantineServices quarantineServices = host.QuarantineServices(boxes);
  services.Quarantine = &quarantineServices;

  TMainWindow form(state, services);  // LoadSignatureDatabase loads the database
  if (!scanServices.IdleStatusBar.empty()) form.SetStatusBar(scanServices.IdleStatusBar);
  TScanFoldersWindow scanFolders(host.Folders,
                                 host.FolderTest);  // created hidden; nothing shows it
  TFirstPaintProbe::InstallIfAsked(form);
  form.show();
  return app.exec();
}
