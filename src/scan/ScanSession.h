#pragma once
// One scan of one machine for every kind of object, without a window: it writes the scan log,
// tells an observer what happens and reads a cancel flag. The window and grendix-scan each run
// it with an observer of their own.

#include "core/TextList.h"
#include "scan/FoundObject.h"
#include "scan/ObjectKind.h"
#include "targets/Machine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace grendix {

class TScanObserver {
 public:
  virtual ~TScanObserver() = default;
  // Before step INDEX of the scan (the steps of every kind counted together) is examined.
  virtual void StepStarted(int /*index*/) {}
  // What the status bar shows while the step is examined.
  virtual void Examining(const std::string& /*shown*/) {}
  // OBJECT has just joined the result, as its last object.
  virtual void ObjectFound(const TFoundObject& /*object*/) {}
  // OBJECT has just joined the result at INDEX, before objects found earlier: a leftover goes
  // right after its object and that object's earlier leftovers. The default hears it as found.
  virtual void ObjectInserted(const TFoundObject& object, size_t /*index*/) { ObjectFound(object); }
  virtual void LogLineAdded(const std::string& /*line*/) {}
};

// The clock and system texts the log is written with.
struct TScanTexts {
  std::function<std::string()> DateText;
  std::function<std::string()> TimeText;
  std::function<std::string()> WindowsVersionText;
};

class TScanSession {
 public:
  // MACHINE, LOG and OBSERVER must outlive the session; LOG is cleared by BeginLog.
  TScanSession(TMachine& machine, TScanTexts texts, TTextList& log, TScanObserver& observer);

  void AddKind(std::unique_ptr<TObjectKind> kind) { FKinds.push_back(std::move(kind)); }
  int StepCount() const;

  // The log's opening lines: title, date, system, the machine's lines, the start line.
  void BeginLog();
  // Examines every step in order until CANCELLED (asked before each step) says stop; true when
  // every step was examined.
  bool Run(const std::function<bool()>& cancelled = {});
  // The log's closing lines: the count found (after an abort only when something was), "aborted"
  // after an abort, then FAILURE when the scan lacked what it needs to tell (the signatures),
  // else "clean" when nothing was found.
  void EndLog(bool aborted, const std::string& failure = std::string());
  void AddLog(std::string line);

  TMachine& Machine() { return FMachine; }
  const TMachine& Machine() const { return FMachine; }
  std::vector<TFoundObject>& Objects() { return FObjects; }
  const std::vector<TFoundObject>& Objects() const { return FObjects; }
  std::string TimeText() const { return FTexts.TimeText(); }

 private:
  class TSink;

  TMachine& FMachine;
  TScanTexts FTexts;
  TTextList& FLog;
  TScanObserver& FObserver;
  std::vector<std::unique_ptr<TObjectKind>> FKinds;
  std::vector<TFoundObject> FObjects;
};

// Takes OBJECT through REMOVER, notes the outcome in it and gives SESSION's log one line about it.
const TRemoveResult& CleanObject(TFoundObject& object, TObjectRemover& remover,
                                 TScanSession& session);

}  // namespace grendix
