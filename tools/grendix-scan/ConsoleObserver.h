#pragma once

#include "ConsoleProgress.h"
#include "scan/ScanSession.h"

#include <cstdio>
#include <string>

namespace grendix {

// grendix-scan's view of a scan and a clean: every log line printed as it is written to OUT
// (null: not printed), and, when PROGRESS is given, how far the run has got, cleared before
// every log line, which may go to the same terminal.
class TConsoleObserver : public TScanObserver {
 public:
  explicit TConsoleObserver(std::FILE* out, TConsoleProgress* progress = nullptr)
      : FOut(out), FProgress(progress) {}

  void StartScan(int steps);
  void StepStarted(int index) override;
  void ObjectFound(const TFoundObject& object) override;
  void LogLineAdded(const std::string& line) override;
  void StartClean(int objects);
  void ObjectCleaned(int done);
  void Copied(std::uint64_t done, std::uint64_t total);
  void Finish();

 private:
  std::FILE* FOut;
  TConsoleProgress* FProgress;
  int FFound = 0;
};

// Quarantines every object SESSION found through REMOVER, as the window's clean of a list nobody
// unticked, with OBSERVER hearing how far it has got.
void CleanAllObjects(TScanSession& session, TObjectRemover& remover, TConsoleObserver& observer);

}  // namespace grendix
