/*
 * Runs the scan's kinds in order and keeps the log and the list of found objects. Run goes through
 * every kind's steps with one running index for the observer and checks for cancellation before
 * each step. The TSink handed to the kinds forwards status to the observer, logs each find and
 * places each leftover right after its owner. BeginLog clears the log and objects before a scan,
 * and EndLog writes the summary. CleanObject cleans one found object by its Kind, records the
 * outcome on it and logs it.
 */
#include "scan/ScanSession.h"

#include "core/Branding.h"
#include "scan/BrowserExtensions.h"
#include "scan/Leftovers.h"

namespace grendix {

class TScanSession::TSink : public TFoundSink {
 public:
  explicit TSink(TScanSession& session) : FSession(session) {}
  void Examining(const std::string& shown) override { FSession.FObserver.Examining(shown); }
  void Found(TFoundObject object) override {
    std::vector<TFoundObject>& objects = FSession.FObjects;
    // PlaceOf returns size() to append; a smaller index inserts, and the observer is given that
    // index so its list can insert in the same place.
    if (const size_t at = PlaceOf(object); at < objects.size()) {
      const TFoundObject& found =
          *objects.insert(objects.begin() + static_cast<long>(at), std::move(object));
      FSession.AddLog(FSession.TimeText() + ": Object found -> " + found.Location);
      FSession.FObserver.ObjectInserted(found, at);
      return;
    }
    FSession.FObjects.push_back(std::move(object));
    const TFoundObject& found = FSession.FObjects.back();
    FSession.AddLog(FSession.TimeText() + ": Object found -> " + found.Location);
    FSession.FObserver.ObjectFound(found);
  }
  void Warning(const std::string& line) override { FSession.AddLog(line); }
  const std::vector<TFoundObject>& Objects() const override { return FSession.FObjects; }

 private:
  // Where OBJECT joins the result: a leftover right after its object and that object's earlier
  // leftovers, anything else at the end.
  size_t PlaceOf(const TFoundObject& object) const {
    const std::vector<TFoundObject>& objects = FSession.FObjects;
    // Example: with objects [folder /a, leftover of /a, X], a new leftover of /a gets index 2 and
    // lands before X. Anything that is not a leftover with an owner is appended.
    if (object.Kind != "leftover" || object.Owner.empty()) return objects.size();
    for (size_t i = 0; i < objects.size(); ++i)
      if (objects[i].Kind != "leftover" && objects[i].Path == object.Owner) {
        size_t at = i + 1;
        while (at < objects.size() && objects[at].Kind == "leftover" &&
               objects[at].Owner == object.Owner)
          ++at;
        return at;
      }
    // A leftover whose owner is not in the list is appended.
    return objects.size();
  }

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
  // Clearing objects here and the log just above means each scan starts from empty.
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
      // Cancellation is checked only between steps, so a step that has started runs to its end.
      if (cancelled && cancelled()) return false;
      FObserver.StepStarted(index);
      kind->Examine(step, sink);
    }
  }
  // Checked again after the last step, so a cancel during that step still returns false.
  return !(cancelled && cancelled());
}

void TScanSession::EndLog(bool aborted, const std::string& failure) {
  const size_t found = FObjects.size();
  // An aborted scan with nothing found prints no count line; any other ending prints one.
  if (!aborted || found > 0)
    AddLog(FTexts.TimeText() + ": " + std::to_string(found) +
           "  object(s) found on your computer!");
  if (aborted) AddLog(FTexts.TimeText() + ": Scan Process Aborted!");
  if (!failure.empty())
    AddLog(FTexts.TimeText() + ": " + failure);
  else if (found == 0)
    AddLog(FTexts.TimeText() + ": Your system is clean!");
}

namespace {

// Whether the clean took up the object LEFTOVER belongs to and left it: the program then still
// needs what starts it.
bool OwnerLeftInPlace(const TFoundObject& leftover, const TScanSession& session) {
  // The first object that is not a leftover and has the owner's path decides. An owner not yet
  // cleaned (Outcome unset) does not block its leftover.
  for (const TFoundObject& object : session.Objects())
    if (object.Kind != "leftover" && object.Path == leftover.Owner)
      return object.Outcome && !object.Outcome->Removed;
  return false;
}

}  // namespace

// A leftover is filed under its owner's path. Otherwise the object's path is used, or its Location
// when the path is empty.
const TRemoveResult& CleanObject(TFoundObject& object, TObjectRemover& remover,
                                 TScanSession& session) {
  // A leftover belongs to its object: restoring one brings both back. An object found without a
  // folder of its own (an extension its browser lists but whose folder is gone) is known by
  // where it was found.
  remover.BeginObject(object.Kind == "leftover" ? object.Owner
                      : object.Path.empty()     ? object.Location
                                                : object.Path);
  if (object.Kind == "folder")
    object.Outcome = remover.Remove(object.Path, object.Name);
  else if (object.Kind == "extension" || object.Kind == "policy")
    object.Outcome = CleanBrowserObject(object, remover);
  else if (object.Kind == "leftover")
    object.Outcome = OwnerLeftInPlace(object, session)
                         ? TRemoveResult{false, "its object was left in place"}
                         : CleanLeftover(object, remover);
  else
    object.Outcome = TRemoveResult{false, "cannot clean an object of kind " + object.Kind};
  // The outcome is logged whether or not the clean succeeded, and the reason is added when it did
  // not.
  if (object.Outcome->Removed)
    session.AddLog("Object removed -> " + object.Location);
  else
    session.AddLog("Object not removed -> " + object.Location + " (" + object.Outcome->Reason +
                   ")");
  return *object.Outcome;
}

}  // namespace grendix
