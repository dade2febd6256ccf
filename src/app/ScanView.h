#pragma once
// What the scan and clean commands need of the main window: the named control operations and
// the message pump. The window implements it; grendix-scan and the tests have their own.

#include <string>

namespace grendix {

class TScanView {
 public:
  virtual ~TScanView() = default;

  virtual void SetPageIndex(int index) = 0;                     // pc1
  virtual void SetButton1Caption(const std::string& text) = 0;  // "Scan" / "Abort"
  virtual void SetButton2Enabled(bool enabled) = 0;             // "Clean"
  virtual void SetLabel7(const std::string& text) = 0;          // status label
  virtual void SetPanel1(const std::string& text) = 0;          // status bar
  virtual void SetLabel6(const std::string& text) = 0;          // checked objects
  virtual void SetLabel2(const std::string& text) = 0;          // objects found
  virtual void SetLabel17(const std::string& text) = 0;         // last scan
  virtual void SetUp1Marquee(bool marquee) = 0;                 // progress bar mode
  virtual void SetUp1Max(int max) = 0;
  virtual int Up1Max() const = 0;
  virtual void SetUp1Position(int position) = 0;

  // List1: found objects, one ticked row each (caption = display name, sub-item = path).
  virtual void List1Clear() = 0;
  virtual void List1AddChecked(const std::string& caption, const std::string& location) = 0;
  virtual int List1Count() const = 0;
  virtual bool List1Checked(int row) const = 0;
  virtual void List1Delete(int row) = 0;

  // Handles every message waiting for the main thread, then returns.
  virtual void ProcessMessages() = 0;

  // A line was appended to the scan log (grendix-scan prints it at once).
  virtual void LogLineAdded(const std::string& /*line*/) {}
};

}  // namespace grendix
