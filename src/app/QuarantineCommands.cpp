/*
 * Drives the quarantine page through the view and the services. Refresh fetches the entries, keeps
 * them in FShown and turns each record into a row with its date, size and state text. Restore and
 * Delete work on the selected ids, collect each refusal under the entry's name looked up in
 * FShown, then refresh the page and show one notice. Because NameOf reads FShown, refusals are
 * named from the rows shown before the command's own refresh replaces them.
 */
#include "app/QuarantineCommands.h"

#include "core/Branding.h"

#include <cstdio>
#include <iterator>
#include <set>

namespace grendix {
namespace {

// Builds the notice, e.g. "3 object(s) restored."; when some were refused, a blank line, the
// heading and one refusal per line follow.
std::string Outcome(int done, const std::string& verb, const std::vector<std::string>& refusals,
                    const std::string& refusedHeading) {
  std::string text = std::to_string(done) + " object(s) " + verb + ".";
  if (refusals.empty()) return text;
  text += "\n\n" + refusedHeading + ":";
  for (const std::string& refusal : refusals) text += "\n" + refusal;
  return text;
}

}  // namespace

std::string SizeText(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  const char* units[] = {"KiB", "MiB", "GiB", "TiB"};
  // Example: 1536 bytes gives 1.5, printed "1.5 KiB"; 1048064 bytes gives 1023.5 KiB, which "%.0f"
  // would round to 1024, so the loop turns it into 0.9995 MiB, printed "1.0 MiB".
  double value = static_cast<double>(bytes) / 1024;
  size_t unit = 0;
  // A value that would be written as 1024 of one unit is written as 1.0 of the next.
  while (value >= 1023.5 && unit + 1 < std::size(units)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  if (value < 10)
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  else
    std::snprintf(text, sizeof text, "%.0f %s", value, units[unit]);
  return text;
}

std::string EntryStateText(const TQuarantineRecord& record) {
  if (record.State != "complete") return record.State;
  return record.Kind == "file" ? "changed, original kept" : "quarantined";
}

void TQuarantineCommands::Refresh() {
  FShown = FServices.List();
  std::vector<TQuarantineRow> rows;
  rows.reserve(FShown.size());
  for (const TQuarantineRecord& r : FShown)
    rows.push_back({r.Id, r.DisplayName, r.Path, FServices.DateTimeText(r.Time), SizeText(r.Size),
                    EntryStateText(r)});
  FView.ShowQuarantine(rows);
}

// Falls back to the path when the display name is empty, and to the id itself when no shown row
// has that id.
std::string TQuarantineCommands::NameOf(const std::string& id) const {
  for (const TQuarantineRecord& r : FShown)
    if (r.Id == id) return r.DisplayName.empty() ? r.Path : r.DisplayName;
  return id;
}

void TQuarantineCommands::Notice(const std::string& text) {
  FServices.Boxes->Show(text, ApplicationTitle, MB_ICONINFORMATION);
}

void TQuarantineCommands::RestoreSelected() {
  const std::vector<std::string> ids = FView.SelectedQuarantineIds();
  if (ids.empty()) return;
  std::set<std::string> restored;
  std::vector<std::string> refusals;
  for (const std::string& id : ids) {
    if (restored.count(id)) continue;  // went back with an entry taken together with it
    try {
      // Restore returns every entry put back, the selected one and those taken with it; all go
      // into the set, so each entry is counted once and a later selected id among them is skipped.
      for (const TQuarantineRecord& r : FServices.Restore(id)) restored.insert(r.Id);
    } catch (const std::exception& error) {
      refusals.push_back(NameOf(id) + ": " + error.what());
    }
  }
  // Refresh runs only after every attempt, so the names used for refusals came from the rows the
  // user selected.
  Refresh();
  Notice(Outcome(static_cast<int>(restored.size()), "restored", refusals, "Not restored"));
}

void TQuarantineCommands::DeleteSelected() {
  const std::vector<std::string> ids = FView.SelectedQuarantineIds();
  if (ids.empty()) return;
  // The question counts the selected ids; any answer but Yes leaves every entry untouched.
  if (FServices.Boxes->Show("Do you wish to delete " + std::to_string(ids.size()) +
                                " object(s) for good? They cannot be restored afterwards.",
                            ApplicationTitle, MB_ICONQUESTION | MB_YESNO) != IDYES)
    return;
  int deleted = 0;
  std::vector<std::string> refusals;
  for (const std::string& id : ids) {
    try {
      FServices.Delete(id);
      // Counted only when Delete returns; its returned record is not used.
      ++deleted;
    } catch (const std::exception& error) {
      refusals.push_back(NameOf(id) + ": " + error.what());
    }
  }
  Refresh();
  Notice(Outcome(deleted, "deleted", refusals, "Not deleted"));
}

void TQuarantineCommands::UndoLastClean() {
  std::string text;
  try {
    const std::vector<TQuarantineRecord> restored = FServices.RestoreLastClean();
    // An empty result means there was no clean to undo, not a failure.
    text = restored.empty() ? "There is no clean to undo."
                            : Outcome(static_cast<int>(restored.size()), "restored", {}, "");
  } catch (const std::exception& error) {
    // On an error the number restored before it is not reported; the refresh below still shows
    // what came back.
    text = std::string("Not every object of the last clean was restored: ") + error.what();
  }
  Refresh();
  Notice(text);
}

}  // namespace grendix
