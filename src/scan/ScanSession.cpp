#include "scan/ScanSession.h"

#include "core/Branding.h"

namespace grendix {

class TScanSession::TSink : public TFoundSink {
 public:
  explicit TSink(TScanSession& session) : FSession(session) {}
  void Examining(const std::string& shown) override { FSession.FObserver.Examining(shown); }
  void Found(TFoundObject object) override {
    FSession.FObjects.push_back(std::move(object));
    const TFoundObject& found = FSession.FObjects.back();
    FSession.AddLog(FSession.TimeText() + ": Object found -> " + found.Location);
    FSession.FObserver.ObjectFound(found);
  }
  void Warning(const std::string& line) override { FSession.AddLog(line); }

 private:
  TScanSession& FSession;
};

TScanSession::TScanSession(TMachine& machine, TScanTexts texts, TTextList& log,
                           TScanObserver& observer)
    : FMachine(machine), FTexts(std::move(texts)), FLog(log), FObserver(observer) {}

int TScanSession::StepCount() const {
  int steps = 0;
  for (const auto& kind : FKinds) steps += kind->StepCount();
  return steps;
}

void TScanSession::AddLog(std::string line) {
  FObserver.LogLineAdded(line);
  FLog.Add(std::move(line));
}

void TScanSession::BeginLog() {
  FLog.Clear();
  FObjects.clear();
  AddLog(std::string(BuildTitle) + " log.");
  const std::string date = FTexts.DateText();
  AddLog("Generated at: " + date + " on " + FTexts.TimeText());
  AddLog(FTexts.WindowsVersionText());
  if (const std::string target = FMachine.Description(); !target.empty()) {
    AddLog("Target: " + target);
    for (const std::string& warning : FMachine.Warnings()) AddLog(warning);
  }
  AddLog("");
  AddLog(FTexts.TimeText() + ": Scanning please wait...");
}

bool TScanSession::Run(const std::function<bool()>& cancelled) {
  TSink sink(*this);
  int index = 0;
  for (const auto& kind : FKinds) {
    const int steps = kind->StepCount();
    for (int step = 0; step < steps; ++step, ++index) {
      if (cancelled && cancelled()) return false;
      FObserver.StepStarted(index);
      kind->Examine(step, sink);
    }
  }
  return !(cancelled && cancelled());
}

void TScanSession::EndLog(bool aborted, const std::string& failure) {
  const size_t found = FObjects.size();
  if (!aborted || found > 0)
    AddLog(FTexts.TimeText() + ": " + std::to_string(found) +
           "  object(s) found on your computer!");
  if (aborted) AddLog(FTexts.TimeText() + ": Scan Process Aborted!");
  if (!failure.empty())
    AddLog(FTexts.TimeText() + ": " + failure);
  else if (found == 0)
    AddLog(FTexts.TimeText() + ": Your system is clean!");
}

const TRemoveResult& CleanObject(TFoundObject& object, TObjectRemover& remover,
                                 TScanSession& session) {
  // A browser keeps an extension in its profile's settings and its policies as well: taking the
  // folder alone would leave the browser to fetch it again.
  remover.BeginObject(object.Path);
  if (object.Kind == "folder")
    object.Outcome = remover.Remove(object.Path, object.Name);
  else
    object.Outcome = TRemoveResult{false, "cleaning browser extensions is not supported yet"};
  if (object.Outcome->Removed)
    session.AddLog("Object removed -> " + object.Location);
  else
    session.AddLog("Object not removed -> " + object.Location + " (" + object.Outcome->Reason +
                   ")");
  return *object.Outcome;
}

}  // namespace grendix
