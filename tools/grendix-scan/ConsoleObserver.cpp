/*
 * Passes scan and clean events on to an optional TConsoleProgress and writes each log line to a
 * FILE. CleanAllObjects drives a clean of every found object and reports each step to this
 * observer. StartScan resets the found counter, so the count starts again on each run.
 */
#include "ConsoleObserver.h"

#include "core/Errors.h"
#include "core/Path.h"

#include <cerrno>

namespace grendix {

void TConsoleObserver::StartScan(int steps) {
  FFound = 0;
  // The found count is kept even without progress, since ObjectFound always increments it.
  if (!FProgress) return;
  FProgress->StartScan();
  FProgress->SetLines(steps);
}

void TConsoleObserver::StepStarted(int index) {
  if (FProgress) FProgress->SetLinesDone(index);
}

void TConsoleObserver::ObjectFound(const TFoundObject&) {
  ++FFound;
  if (FProgress) FProgress->SetFound(FFound);
}

void TConsoleObserver::LogLineAdded(const std::string& line) {
  if (!FOut) return;
  // Erases the progress line first, so the log line starts at the left edge instead of mixing with
  // it.
  if (FProgress) FProgress->Clear();
  // A log that cannot be written is a failed run, not a quiet one.
  if (std::fwrite(line.data(), 1, line.size(), FOut) != line.size() ||
      std::fputc('\n', FOut) == EOF || std::fflush(FOut) != 0)
    throw EInOutError(SystemErrorText("cannot write the scan log", errno), errno);
}

void TConsoleObserver::StartClean(int objects) {
  if (FProgress) FProgress->StartClean(objects);
}

void TConsoleObserver::ObjectCleaned(int done) {
  if (FProgress) FProgress->SetObjectsDone(done);
}

void TConsoleObserver::Copied(std::uint64_t done, std::uint64_t total) {
  if (FProgress) FProgress->SetCopied(done, total);
}

void TConsoleObserver::Finish() {
  if (FProgress) FProgress->Finish();
}

void CleanAllObjects(TScanSession& session, TObjectRemover& remover, TConsoleObserver& observer) {
  std::vector<TFoundObject>& objects = session.Objects();
  remover.SetProgress(
      [&observer](std::uint64_t done, std::uint64_t total) { observer.Copied(done, total); });
  observer.StartClean(static_cast<int>(objects.size()));
  for (size_t done = 0; done < objects.size(); ++done) {
    CleanObject(objects[done], remover, session);
    // Reports done + 1 after each object, so three objects report 1, 2 and 3. Each new count makes
    // the progress line drop the previous object's copied bytes.
    observer.ObjectCleaned(static_cast<int>(done + 1));
  }
  remover.SetProgress({});
  observer.Finish();
}

}  // namespace grendix
