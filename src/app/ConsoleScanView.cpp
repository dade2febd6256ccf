#include "app/ConsoleScanView.h"

namespace grendix {

// The commands announce each run in the status line; that is where the progress learns which
// run it follows.
void TConsoleScanView::SetStatus(const std::string& text) {
  if (text == "Scanning...") {
    FPhase = phScan;
    if (FProgress) FProgress->StartScan();
  } else if (text == "Cleaning...") {
    FPhase = phClean;
    FCleanObjects = FoundListCount();
    if (FProgress) FProgress->StartClean(FCleanObjects);
  } else {
    FPhase = phOther;
    if (FProgress) FProgress->Finish();
  }
}

void TConsoleScanView::SetCheckedCount(int index) {
  if (FProgress && FPhase == phScan) FProgress->SetLinesDone(index);
}

void TConsoleScanView::SetFoundCount(int count) {
  if (FProgress && FPhase == phScan) FProgress->SetFound(count);
}

void TConsoleScanView::SetProgressMax(int max) {
  if (max <= 0) return;
  FMax = max;
  if (FProgress && FPhase == phScan) FProgress->SetLines(max);
}

// The clean's bar counts objects, or hundredths of objects while one is being copied; either
// way the whole objects done are the position scaled to the objects.
void TConsoleScanView::SetProgressPosition(int position) {
  if (FProgress && FPhase == phClean && position >= 0 && position <= FMax)
    FProgress->SetObjectsDone(
        static_cast<int>(static_cast<long long>(position) * FCleanObjects / FMax));
}

void TConsoleScanView::SetCopyProgress(std::uint64_t done, std::uint64_t total) {
  if (FProgress && FPhase == phClean) FProgress->SetCopied(done, total);
}

void TConsoleScanView::LogLineAdded(const std::string& line) {
  if (FProgress) FProgress->Clear();
  std::fwrite(line.data(), 1, line.size(), FOut);
  std::fputc('\n', FOut);
  std::fflush(FOut);
}

}  // namespace grendix
