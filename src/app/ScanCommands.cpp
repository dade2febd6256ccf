#include "app/ScanCommands.h"

#include "core/Branding.h"
#include "database/ExtractField.h"
#include "quarantine/ObjectRemover.h"

#include <exception>
#include <string>

namespace grendix {
namespace {

bool Consent(TScanServices& services, const std::string& text, const std::string& caption) {
  return services.Boxes->Show(text, caption, MB_ICONQUESTION | MB_YESNO) == IDYES;
}

void Notice(TScanServices& services, const std::string& text) {
  services.Boxes->Show(text, ApplicationTitle, MB_ICONINFORMATION);
}

// A record is "path;name;" and the name holds no ";", so the path is everything before the
// second-to-last ";" even when the folder's own name contains one.
std::string RecordPath(const std::string& record) {
  std::string body = record.substr(0, record.size() - (record.empty() ? 0 : 1));
  size_t cut = body.rfind(';');
  return cut == std::string::npos ? body : body.substr(0, cut);
}

}  // namespace

void TScanCommands::AddLog(std::string line) {
  FView.LogLineAdded(line);
  FState.ScanLog.Add(std::move(line));
}

std::string TScanCommands::LastScanText() {
  std::string date = FServices.DateText();
  return date + " " + FServices.TimeText();
}

void TScanCommands::Button1Click() {
  FView.SetPageIndex(1);
  if (FState.ScanRunning) {
    if (Consent(FServices, "Do you wish to end current scan process?", "Grendix")) {
      FView.SetUp1Marquee(false);
      FView.SetLabel7("Done");
      FState.ScanAborted = true;
      FView.SetButton1Caption("Scan");
      FState.ScanRunning = false;
    }
    return;
  }
  // A press while an aborted scan is still unwinding its last line would nest a second scan
  // inside the first; it is ignored instead.
  if (FScanActive) return;

  FState.ScanRunning = true;
  FState.ScanAborted = false;
  FView.SetLabel7("Initializing...");
  FView.SetUp1Marquee(true);
  FView.SetButton1Caption("Abort");
  FView.SetButton2Enabled(false);
  try {
    scan();
  } catch (...) {
    // An error ends the scan early; the window goes back to idle so the next press starts a new
    // scan instead of asking to end one that no longer runs.
    FScanActive = false;
    FView.SetButton1Caption("Scan");
    FView.SetPanel1(ApplicationTitle);
    FState.ScanRunning = false;
    throw;
  }
}

void TScanCommands::scan() {
  TProcessState& s = FState;
  FScanActive = true;

  s.ScanLog.Clear();
  AddLog(std::string(BuildTitle) + " log.");
  FServices.WriteScanDate(LastScanText());
  FView.SetLabel17(LastScanText());
  {
    std::string date = FServices.DateText();
    AddLog("Generated at: " + date + " on " + FServices.TimeText());
  }
  AddLog(FServices.WindowsVersionText());
  AddLog("");
  AddLog(FServices.TimeText() + ": Scanning please wait...");

  FView.List1Clear();
  s.FoundObjects.Clear();
  FView.SetLabel2("0");
  FView.SetLabel6("0");
  s.FoundCount = 0;

  FView.SetLabel7("Scanning...");
  FView.SetUp1Marquee(false);
  const int lineCount = s.DatabaseLines.Count();
  FView.SetUp1Max(lineCount);

  for (int i = 0; i < lineCount; ++i) {
    if (s.ScanAborted) break;
    FView.SetLabel6(std::to_string(i));
    FView.SetUp1Position(i);
    FView.ProcessMessages();

    std::string path = FServices.ExpandPathTemplate(s.DatabaseLines.Name(i));
    std::string name = ExtractField(s.DatabaseLines[i], 1, ";");
    FView.SetPanel1("Scanning " + path);
    if (FServices.IsFolder(path)) {
      ++s.FoundCount;
      FView.List1AddChecked(name, path);
      s.FoundObjects.Add(path + ";" + name + ";");
      AddLog(FServices.TimeText() + ": Object found -> " + path);
      FView.SetLabel2(std::to_string(s.FoundCount));
    }
  }
  FScanActive = false;

  const std::string summary = "  object(s) found on your computer!";
  if (s.ScanAborted) {
    FView.SetUp1Position(FView.Up1Max());
    Notice(FServices, "Scan Process Aborted!");
    if (s.FoundCount > 0)
      AddLog(FServices.TimeText() + ": " + std::to_string(s.FoundCount) + summary);
    AddLog(FServices.TimeText() + ": Scan Process Aborted!");
  } else {
    AddLog(FServices.TimeText() + ": " + std::to_string(s.FoundCount) + summary);
    if (s.FoundCount > 0 &&
        Consent(FServices,
                "You have " + std::to_string(s.FoundCount) +
                    "  object(s) located on your computer, do you wish to clean them now?",
                ApplicationTitle)) {
      FView.SetButton2Enabled(true);
      clean();
      FView.SetButton1Caption("Scan");
      FView.SetPanel1(ApplicationTitle);
      s.ScanRunning = false;
      return;
    }
  }

  if (s.FoundCount == 0) {
    AddLog(FServices.TimeText() + ": Your system is clean!");
    Notice(FServices, "Your system is clean!");
  } else {
    FView.SetButton2Enabled(true);
    if (s.ScanAborted) Notice(FServices, "Click on Clean button to remove located object(s)!");
  }
  FServices.SaveLog(s.ScanLog);
  FServices.OpenLog();
  FView.SetButton1Caption("Scan");
  FView.SetPanel1(ApplicationTitle);
  s.ScanRunning = false;
}

void TScanCommands::Button2Click() {
  if (Consent(FServices, "Do you wish to clean located threats?", ApplicationTitle)) clean();
}

void TScanCommands::clean() {
  FView.SetLabel7("Cleaning...");
  FView.SetUp1Marquee(false);
  FView.SetUp1Max(FView.List1Count());
  FState.ScanAborted = false;
  RemoveTickedObjects();
  FView.SetPanel1("Done..");
  FView.SetLabel7("Done...");
}

// Every ticked row's object goes to the remover; removed rows leave the list together with
// their records, and the log, with one line per object, is saved again. Messages are not pumped
// here, so nothing can change the list while its rows are walked.
void TScanCommands::RemoveTickedObjects() {
  const int rows = FView.List1Count();
  bool logged = false;
  int row = 0;
  // A long copy moves the bar within its object's step: for its time the bar counts hundredths
  // of objects.
  int shown = -1;
  int objectIndex = 0;
  FServices.Remover->SetProgress([&](std::uint64_t done, std::uint64_t total) {
    int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
    if (percent == shown) return;
    if (shown < 0) FView.SetUp1Max(rows * 100);
    shown = percent;
    FView.SetUp1Position(objectIndex * 100 + percent);
  });
  for (int position = 1; position <= rows; ++position) {
    objectIndex = position - 1;
    shown = -1;
    if (FView.List1Checked(row)) {
      const std::string record = FState.FoundObjects[row];
      const std::string path = RecordPath(record);
      TRemoveResult result = FServices.Remover->Remove(path, ExtractField(record, 1, ";"));
      if (result.Removed) {
        AddLog("Object removed -> " + path);
        FView.List1Delete(row);
        FState.FoundObjects.Delete(row);
        --row;
      } else {
        AddLog("Object not removed -> " + path + " (" + result.Reason + ")");
      }
      logged = true;
    }
    ++row;
    if (shown >= 0) FView.SetUp1Max(rows);
    FView.SetUp1Position(position);
  }
  FServices.Remover->SetProgress({});
  if (logged) FServices.SaveLog(FState.ScanLog);
}

}  // namespace grendix
