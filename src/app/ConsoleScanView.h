#pragma once

#include "app/ConsoleProgress.h"
#include "app/ScanView.h"
#include "core/MessageBoxes.h"

#include <cstdio>
#include <string>
#include <vector>

namespace grendix {

// The scan without a window: every log line is printed as it is written; the list is kept so the
// commands see the rows they added. PROGRESS, when given, hears how far the scan and the clean
// have got and is cleared before every log line, which may go to the same terminal.
class TConsoleScanView : public TScanView {
 public:
  explicit TConsoleScanView(std::FILE* out, TConsoleProgress* progress = nullptr)
      : FOut(out), FProgress(progress) {}

  void ShowScanPage() override {}
  void SetScanButtonCaption(const std::string&) override {}
  void SetCleanEnabled(bool) override {}
  void SetStatus(const std::string& text) override;
  void SetStatusBar(const std::string&) override {}
  void SetCheckedCount(int index) override;
  void SetFoundCount(int count) override;
  void SetLastScan(const std::string&) override {}
  void SetProgressMarquee(bool) override {}
  void SetProgressMax(int max) override;
  int ProgressMax() const override { return FMax; }
  void SetProgressPosition(int position) override;
  void SetCopyProgress(std::uint64_t done, std::uint64_t total) override;
  void FoundListClear() override { FRows.clear(); }
  void FoundListAdd(const std::string&, const std::string& location) override {
    FRows.push_back(location);
  }
  int FoundListCount() const override { return static_cast<int>(FRows.size()); }
  bool FoundListChecked(int) const override { return true; }
  void FoundListDelete(int row) override { FRows.erase(FRows.begin() + row); }
  void ProcessMessages() override {}
  void LogLineAdded(const std::string& line) override;

 private:
  enum TPhase { phOther, phScan, phClean };

  std::FILE* FOut;
  TConsoleProgress* FProgress;
  TPhase FPhase = phOther;
  int FCleanObjects = 0;
  int FMax = 100;
  std::vector<std::string> FRows;
};

// Never asks: every question is answered No, every notice is passed over.
class TNeverAsk : public TMessageBoxes {
 public:
  int Show(const std::string&, const std::string&, unsigned flags) override {
    return (flags & MB_YESNO) ? IDNO : IDOK;
  }
};

}  // namespace grendix
