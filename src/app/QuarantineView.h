#pragma once
// What the quarantine commands need of the window's quarantine page. The window implements it;
// the tests have their own.

#include <string>
#include <vector>

namespace grendix {

// One entry as the page lists it.
struct TQuarantineRow {
  std::string Id;
  std::string Name;   // the display name
  std::string Place;  // where the object was taken from
  std::string Date;   // when, in the user's conventions
  std::string Size;
  std::string State;

  bool operator==(const TQuarantineRow&) const = default;
};

class TQuarantineView {
 public:
  virtual ~TQuarantineView() = default;
  virtual void ShowQuarantine(const std::vector<TQuarantineRow>& rows) = 0;
  // The ids of the rows the user selected, in the list's order.
  virtual std::vector<std::string> SelectedQuarantineIds() const = 0;
};

}  // namespace grendix
