#pragma once
// The main window on the machine's own services, with no update check and no questions, as the
// window benchmarks measure it.

#include "app/Host.h"
#include "app/ProcessState.h"
#include "update/HTTPTransport.h"
#include "update/QueueHandOver.h"
#include "window/MainWindow.h"

#include <QTimer>

#include <memory>
#include <string>

namespace grendix::bench {

struct TBenchWindow {
  THost Host;
  TProcessState State;
  TNeverAsk Boxes;
  TScanServices Scan = Host.ScanServices(Boxes);
  TQueueHandOver HandOver;  // UpdateTimer is stopped: no update check runs
  TUpdateServices Update;
  TMainWindowServices Services;
  std::unique_ptr<TMainWindow> Form;

  TBenchWindow() {
    Scan.OpenLog = [] {};
    Update.HandOver = &HandOver;
    Update.Transports = NewCurlTransport;
    Update.Boxes = &Boxes;
    Update.Shell = &Host.Shell;
    Update.SettingsFolder = [this] { return Host.SettingsFolder(); };
    Services.Scan = &Scan;
    Services.ReadScanDate = [] { return std::string("None"); };
    Services.Update = &Update;
    Form = std::make_unique<TMainWindow>(State, Services);
    Form->UpdateTimer().stop();
  }
};

}  // namespace grendix::bench
