#pragma once
// What the scan and clean commands need of the main window, named by what it shows, and the
// message pump. The window implements it; grendix-scan and the tests have their own.

#include <cstdint>
#include <string>

namespace grendix {

class TScanView {
 public:
  virtual ~TScanView() = default;

  virtual void ShowScanPage() = 0;
  virtual void SetScanButtonCaption(const std::string& text) = 0;  // "Scan" / "Abort"
  virtual void SetCleanEnabled(bool enabled) = 0;
  virtual void SetStatus(const std::string& text) = 0;  // "Scanning...", "Done", ...
  virtual void SetStatusBar(const std::string& text) = 0;
  // The status bar while a scan examines SHOWN: "Scanning " and SHOWN. A window that shows only
  // some of the lines may put the text together only for those.
  virtual void SetScanningStatus(const std::string& shown) { SetStatusBar("Scanning " + shown); }
  virtual void SetCheckedCount(int count) = 0;  // index of the line being examined
  virtual void SetFoundCount(int count) = 0;
  virtual void SetLastScan(const std::string& text) = 0;

  virtual void SetProgressMarquee(bool marquee) = 0;
  // The bar keeps Max > 0 and 0 <= Position <= Max; values outside are dropped.
  virtual void SetProgressMax(int max) = 0;
  virtual int ProgressMax() const = 0;
  virtual void SetProgressPosition(int position) = 0;
  // Bytes copied of the object the clean is copying (the bar shows them only as its step).
  virtual void SetCopyProgress(std::uint64_t /*done*/, std::uint64_t /*total*/) {}

  // The found list: one ticked row per found object (caption = display name, sub-item = path);
  // the user may untick rows.
  virtual void FoundListClear() = 0;
  virtual void FoundListAdd(const std::string& caption, const std::string& location) = 0;
  virtual int FoundListCount() const = 0;
  virtual bool FoundListChecked(int row) const = 0;
  virtual void FoundListDelete(int row) = 0;
  // The clean left the object of ROW where it is, for REASON.
  virtual void FoundListLeftInPlace(int /*row*/, const std::string& /*reason*/) {}
  // A ticked row put in before row ROW (a leftover, right after its object).
  virtual void FoundListInsert(int row, const std::string& caption,
                               const std::string& location) = 0;

  // Handles every message waiting for the main thread, then returns.
  virtual void ProcessMessages() = 0;

  // A line was appended to the scan log (grendix-scan prints it at once).
  virtual void LogLineAdded(const std::string& /*line*/) {}
};

}  // namespace grendix
