#pragma once

#include "app/ScanView.h"
#include "core/MessageBoxes.h"

#include <cstdio>
#include <string>
#include <vector>

namespace grendix {

// The scan without a window: every log line is printed as it is written; the list is kept so the
// commands see the rows they added.
class TConsoleScanView : public TScanView {
 public:
  explicit TConsoleScanView(std::FILE* out) : FOut(out) {}

  void SetPageIndex(int) override {}
  void SetButton1Caption(const std::string&) override {}
  void SetButton2Enabled(bool) override {}
  void SetLabel7(const std::string&) override {}
  void SetPanel1(const std::string&) override {}
  void SetLabel6(const std::string&) override {}
  void SetLabel2(const std::string&) override {}
  void SetLabel17(const std::string&) override {}
  void SetUp1Marquee(bool) override {}
  void SetUp1Max(int max) override { FMax = max > 0 ? max : FMax; }
  int Up1Max() const override { return FMax; }
  void SetUp1Position(int) override {}
  void List1Clear() override { FRows.clear(); }
  void List1AddChecked(const std::string&, const std::string& location) override {
    FRows.push_back(location);
  }
  int List1Count() const override { return static_cast<int>(FRows.size()); }
  bool List1Checked(int) const override { return true; }
  void List1Delete(int row) override { FRows.erase(FRows.begin() + row); }
  void ProcessMessages() override {}
  void LogLineAdded(const std::string& line) override;

 private:
  std::FILE* FOut;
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
