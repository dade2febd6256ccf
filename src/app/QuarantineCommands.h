#pragma once
// The window's quarantine page without the window: its rows, Restore, Delete and Undo last clean.
// Errors of listing are not caught: they reach the caller's general error report.

#include "app/QuarantineView.h"
#include "core/MessageBoxes.h"
#include "quarantine/QuarantineRecord.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace grendix {

// What the page needs of the quarantine: plain functions, so the host and the tests can each put
// their own behind them. Restore, Delete and RestoreLastClean raise EGrendixError with a text
// saying why they refuse.
struct TQuarantineServices {
  std::function<std::vector<TQuarantineRecord>()> List;
  // Puts back the entry ID and the entries taken together with it; gives every entry put back.
  std::function<std::vector<TQuarantineRecord>(const std::string& id)> Restore;
  std::function<TQuarantineRecord(const std::string& id)> Delete;
  // Puts back every entry of the last clean; gives them, none when there is none.
  std::function<std::vector<TQuarantineRecord>()> RestoreLastClean;
  std::function<std::string(std::time_t)> DateTimeText;
  TMessageBoxes* Boxes = nullptr;
};

// "512 bytes", "1.5 KiB", "20 MiB": one decimal below ten units.
std::string SizeText(std::uint64_t bytes);

// "quarantined" for a complete folder entry, "changed, original kept" for a file changed in place;
// an entry a kill interrupted keeps its state's name.
std::string EntryStateText(const TQuarantineRecord& record);

class TQuarantineCommands {
 public:
  TQuarantineCommands(TQuarantineView& view, TQuarantineServices& services)
      : FView(view), FServices(services) {}

  void Refresh();
  // Every selected entry (with the entries taken together with it) goes back to its place; one
  // notice says how many did and why the others did not.
  void RestoreSelected();
  // Asks first; then removes every selected entry for good.
  void DeleteSelected();
  void UndoLastClean();

 private:
  std::string NameOf(const std::string& id) const;
  void Notice(const std::string& text);

  TQuarantineView& FView;
  TQuarantineServices& FServices;
  std::vector<TQuarantineRecord> FShown;  // the entries of the rows shown
};

}  // namespace grendix
