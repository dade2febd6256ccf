#pragma once
// The services the scan and clean commands call beside the window. Plain functions, so the host,
// the benchmarks and the tests can each put their own behind them.

#include "browsers/ExtensionList.h"
#include "core/MessageBoxes.h"
#include "core/TextList.h"
#include "quarantine/ObjectRemover.h"
#include "scan/ScanSession.h"
#include "targets/Machine.h"

#include <functional>
#include <future>
#include <memory>
#include <string>

namespace grendix {

struct TScanServices {
  // The machine the next scan looks at, read afresh for every scan; may raise EGrendixError.
  std::function<std::unique_ptr<TMachine>()> OpenMachine;
  std::function<void(const std::string& lastScanText)> WriteScanDate;
  TScanTexts Texts;
  std::function<void(const TTextList& log)> SaveLog;  // SettingsFolder + "log.txt"
  std::function<void()> OpenLog;
  TMessageBoxes* Boxes = nullptr;
  // The removal step for the objects of MACHINE: the machine's removal policy and the quarantine.
  std::function<std::unique_ptr<TObjectRemover>(TMachine& machine)> RemoverFor;
  // What the status bar shows when no scan runs; empty: the application title.
  std::string IdleStatusBar;
  // The unwanted browser extensions looked for besides the folders, read when the first scan
  // needs them; not valid: none are looked for.
  std::shared_future<std::shared_ptr<const TExtensionList>> Extensions;
  // The kind that looks, last, for what points into the objects found: start entries of
  // MACHINE. Empty: none is looked for.
  std::function<std::unique_ptr<TObjectKind>(TMachine& machine)> Leftovers;
};

}  // namespace grendix
