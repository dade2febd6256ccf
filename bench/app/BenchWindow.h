#pragma once
// The main window on the machine's own services, with no update check and no questions, as the
// window benchmarks measure it.

#include "app/Host.h"
#include "app/ProcessState.h"
#include "app/window/Form1.h"
#include "update/HTTPTransport.h"
#include "update/QueueHandOver.h"

#include <QTimer>

#include <memory>
#include <string>

namespace grendix::bench {

struct TBenchWindow {
  THost Host;
  TProcessState State;
  TNeverAsk Boxes;
  TScanServices Scan = Host.ScanServices(Boxes);
  TQueueHandOver HandOver;  // Timer2 is stopped: no update check runs
  TUpdateServices Update;
  TForm1Services Services;
  std::unique_ptr<TForm1> Form;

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
    Form = std::make_unique<TForm1>(State, Services);
    Form->Timer2().stop();
  }
};

}  // namespace grendix::bench
