#pragma once

#include "app/ProcessState.h"
#include "app/QuarantineCommands.h"
#include "app/ScanCommands.h"
#include "app/ScanView.h"
#include "app/TargetChoices.h"
#include "update/UpdateCheck.h"
#include "update/UpdateView.h"

#include <QElapsedTimer>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QMouseEvent;
class QTimer;
class QTreeWidgetItem;

namespace Ui {
class TMainWindow;
}

namespace grendix {

class TSegmentProgress;

// What the main window needs of the host beside the scan's services.
struct TMainWindowServices {
  TScanServices* Scan = nullptr;
  std::function<std::string()> ReadScanDate;  // may raise a registry error
  // Never throws for the file's own trouble: the result says what is wrong with it.
  std::function<TDatabaseLoad(const std::string& path, TTextList& lines)> LoadDatabase;
  std::string DatabasePath;  // the executable's folder + "tbdb.dat"
  TUpdateServices* Update = nullptr;
  // The targets page: the targets to offer, CURRENT among them; CHOICE made the next scan's
  // target (may raise EGrendixError), giving what the status bar then shows while idle.
  std::function<std::vector<TTargetEntry>(const TScanTargetChoice& current)> ListTargets;
  std::function<std::string(const TScanTargetChoice& choice)> ChooseTarget;
  TScanTargetChoice Target;  // the target the program was started with
  TQuarantineServices* Quarantine = nullptr;
};

// The main window: banner, the Welcome, Scan and About pages, the Targets and Quarantine pages
// after them, and the status bar. Its handlers forward to the scan and quarantine commands; an
// error that leaves a handler goes to the general error report.
class TMainWindow : public QWidget, public TScanView, public TUpdateView, public TQuarantineView {
  Q_OBJECT

 public:
  TMainWindow(TProcessState& state, TMainWindowServices& services, QWidget* parent = nullptr);
  ~TMainWindow() override;

  // Closing the window ends the process with exit code 1; tests put their own step here.
  std::function<void()> EndProcess;

  // Loads tbdb.dat beside the program without a word, whatever is wrong with it: the scan
  // reports that at its end. The Welcome page's database version says whether it was loaded.
  // The window's creation calls it.
  void LoadSignatureDatabase();
  // The last-scan link's text from the last-scan record; once, after the window is first shown.
  void ShowLastScan();
  // Scan and Scan Now!: start a scan, or offer to end the running one.
  void StartOrAbortScan();
  // Clean: ask, then take the ticked objects into the quarantine.
  void ConfirmAndClean();
  // The last-scan link: opens the scan log.
  void OpenScanLog();
  // The update timer's one tick after start-up: the update check begins.
  void UpdateTimerFired();
  // Update.
  void CheckForUpdate();
  // The targets page: what discovery finds, the next scan's target selected.
  void ListTargets();
  // The selected target becomes the next scan's; a folder that is none is refused.
  void ChooseSelectedTarget();

  // The general error report: an error box with the application title, and the program goes on.
  void ReportError(const std::string& message);
  // Runs HANDLER and reports what it raises.
  void Guarded(const std::function<void()>& handler);

  Ui::TMainWindow& Controls() { return *ui; }
  TSegmentProgress& ScanProgressBar() { return *FScanProgressBar; }
  TSegmentProgress& UpdateProgressBar() { return *FUpdateProgressBar; }
  QTimer& UpdateTimer() { return *FUpdateTimer; }

  // TScanView: the one place that maps what the scan shows to the controls.
  void ShowScanPage() override;
  void SetScanButtonCaption(const std::string& text) override;
  void SetCleanEnabled(bool enabled) override;
  void SetStatus(const std::string& text) override;
  void SetStatusBar(const std::string& text) override;
  void SetScanningStatus(const std::string& shown) override;
  void SetCheckedCount(int count) override;
  void SetFoundCount(int count) override;
  void SetLastScan(const std::string& text) override;
  void SetProgressMarquee(bool marquee) override;
  void SetProgressMax(int max) override;
  int ProgressMax() const override;
  void SetProgressPosition(int position) override;
  void FoundListClear() override;
  void FoundListAdd(const std::string& caption, const std::string& location) override;
  int FoundListCount() const override;
  bool FoundListChecked(int row) const override;
  void FoundListDelete(int row) override;
  void FoundListLeftInPlace(int row, const std::string& reason) override;
  void FoundListInsert(int row, const std::string& caption, const std::string& location) override;
  void ProcessMessages() override;

  // TUpdateView
  void SetUpdateTimerEnabled(bool enabled) override;
  void SetUpdateEnabled(bool enabled) override;
  void SetScanNowEnabled(bool enabled) override;
  void SetUpdateProgressMarquee(bool marquee) override;
  void SetUpdateProgressVisible(bool visible) override;
  void SetUpdateProgressMax(int max) override;
  void SetUpdateProgressPosition(int position) override;
  void SetDatabaseVersion(const std::string& text) override;
  void SetDatabaseVersionVisible(bool visible) override;
  void SetTopAdware(const std::string& text) override;
  void SetUpdateFailure(const std::string& text) override;
  void CloseMainWindow() override;

  // TQuarantineView
  void ShowQuarantine(const std::vector<TQuarantineRow>& rows) override;
  std::vector<std::string> SelectedQuarantineIds() const override;
  TQuarantineCommands* QuarantineCommands() { return FQuarantine.get(); }

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetUpLook();
  void SetUpFoundList();
  void CreateBars();
  void SizeLabels(const QList<QLabel*>& labels);
  void SetUpHiddenPages();
  void ConnectHandlers();
  void ConnectPageHandlers();
  void PageShown(int index);
  void SelectTargetRow(int row);
  void StartUpdateTimer();
  // The window paints at most once per paint interval, but a tick of a bar's marquee timer
  // paints at once.
  void SetUpPainting();
  void StatusHint(QObject* watched, QPoint at);
  // OpenScanLog runs on a left-button press and release both over LastScanLink.
  bool LastScanLinkMouse(QMouseEvent* event);
  void ApplyLineChanges();
  void AddPendingRows();
  // A command that pumped has returned: the line changes are shown at once again.
  void EndPumping();

  std::unique_ptr<Ui::TMainWindow> ui;
  TProcessState& FState;
  TMainWindowServices& FServices;
  TScanCommands FCommands;
  TUpdateCheck FUpdate;
  std::unique_ptr<TQuarantineCommands> FQuarantine;  // none without quarantine services
  std::vector<TTargetEntry> FTargets;                // the rows of TargetList
  TScanTargetChoice FChosenTarget;
  bool FTargetsListed = false;
  bool FSelectingTarget = false;  // the window itself moves the selection
  TSegmentProgress* FScanProgressBar = nullptr;
  TSegmentProgress* FUpdateProgressBar = nullptr;
  QTimer* FUpdateTimer = nullptr;
  static constexpr qint64 kPaintIntervalMs = 40;
  static constexpr qint64 kPumpingPaintIntervalMs = 100;
  // Under a frame, so input is still handled at once, yet long enough that the fixed cost of
  // handling the messages stays small beside the scan's own work.
  static constexpr qint64 kPumpIntervalNs = 10'000'000;
  qint64 FLastPumpNs = 0;  // coarse monotonic clock; 0: not pumped yet
  bool FPumping = false;   // a command is pumping: line changes wait for the next pump
  // What the scan changes with every line, not yet shown.
  struct TLineChanges {
    std::optional<int> CheckedCount, FoundCount, Position;
    std::optional<std::string> StatusBar;
    bool Scanning = false;  // StatusBar is what a scan examines, shown after "Scanning "
  } FLineChanges;
  // Found rows not yet in the list: they join it together at the next pump, as one insertion.
  QList<QTreeWidgetItem*> FPendingRows;
  QElapsedTimer FLastPaint;
  QTimer* FHeldPaint = nullptr;
  bool FPaintNow = false;
  bool FLastScanLinkPressed = false;
  bool FShown = false;
  bool FHiddenPagesDue = false;
};

}  // namespace grendix
