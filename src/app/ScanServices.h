#pragma once
// The services the scan and clean commands call beside the window. Plain functions, so the host,
// grendix-scan and the tests can each put their own behind them.

#include "core/MessageBoxes.h"
#include "core/TextList.h"

#include <functional>
#include <string>

namespace grendix {

class TObjectRemover;

struct TScanServices {
  std::function<std::string(const std::string& pathTemplate)> ExpandPathTemplate;
  std::function<bool(const std::string& path)> IsFolder;
  std::function<void(const std::string& lastScanText)> WriteScanDate;
  std::function<std::string()> DateText;
  std::function<std::string()> TimeText;
  std::function<std::string()> WindowsVersionText;
  std::function<void(const TTextList& log)> SaveLog;  // SettingsFolder + "log.txt"
  std::function<void()> OpenLog;
  TMessageBoxes* Boxes = nullptr;
  TObjectRemover* Remover = nullptr;
};

}  // namespace grendix
