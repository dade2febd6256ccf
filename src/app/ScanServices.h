#pragma once
// The services the scan and clean commands call beside the window. Plain functions, so the host,
// grendix-scan and the tests can each put their own behind them.

#include "core/MessageBoxes.h"
#include "core/TextList.h"

#include <functional>
#include <string>
#include <vector>

namespace grendix {

class TObjectRemover;

// A folder the scan lists.
struct TFoundObject {
  std::string Location;               // as the list and the log show it and the clean takes it
  std::string Expanded;               // the template as expanded
  std::vector<std::string> Profiles;  // on a scan target: the profiles whose folders lead to it
};

// What one template names on a scan target.
struct TFoundObjects {
  std::string Shown;  // the template as the status bar shows it while it is examined
  std::vector<TFoundObject> Objects;
};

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

  // Set for a scan target other than the host, in place of ExpandPathTemplate and IsFolder:
  // the folders one template names there, each folder at most once per scan.
  std::function<TFoundObjects(const std::string& pathTemplate)> FindObjects;
  // The lines the log gets after its header about the target scanned ("Target: ..."); unset
  // for the host.
  std::function<std::vector<std::string>()> TargetLogLines;
  // What the status bar shows when no scan runs; empty: the application title.
  std::string IdleStatusBar;
  // Hears each object the scan lists, with its display name and its template.
  std::function<void(const std::string& displayName, const std::string& pathTemplate,
                     const TFoundObject& object)>
      ObjectFound;
};

}  // namespace grendix
