#include "window/MainWindow.h"

#include "app/DatabaseVersionText.h"
#include "app/ErrorReport.h"
#include "controls/SegmentProgress.h"
#include "core/Branding.h"
#include "ui_MainWindow.h"
#include "window/FontSubstitutes.h"
#include "window/JpegPixmap.h"
#include "window/QtMessageBoxes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include <cstdlib>
#include <ctime>
#include <future>
#include <utility>

// The window's pictures live in this static library; Qt registers them only when asked.
static void RegisterPictures() {
  Q_INIT_RESOURCE(pictures);
}

namespace grendix {
namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// A ticked row is drawn on yellow (0x00FFFF, red and green full).
class TCheckedRowsYellow : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const QModelIndex first = index.siblingAtColumn(0);
    if (first.data(Qt::CheckStateRole).toInt() == Qt::Checked)
      painter->fillRect(option.rect, QColor(255, 255, 0));
    QStyledItemDelegate::paint(painter, option, index);
  }
};

void SetLabelText(QLabel* label, const std::string& text) {
  label->setText(Q(text));
  label->adjustSize();
}

// The two bars differ only in place, progress dividers, position and speed.
TSegmentProgress* CreateBar(QWidget* parent, QRect bounds, bool progressDividers, int position,
                            TMarqueeSpeed speed) {
  auto* bar = new TSegmentProgress(parent);
  bar->SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
  bar->SetColorSet(csRed);
  bar->SetProgressDividers(progressDividers);
  bar->SetBackgroundDividers(false);
  bar->SetMarqueeWidth(30);
  bar->SetMax(100);
  bar->SetPosition(position);
  bar->SetShadow(true);
  bar->SetSpeed(speed);
  bar->SetStep(1);
  bar->SetMode(pmNormal);
  return bar;
}

// The coarse clock is read without asking the hardware: several times cheaper than the precise
// one, and its few milliseconds of resolution are fine for pacing the pumps.
qint64 CoarseClockNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Gives the application FONT for as long as it lives.
class TApplicationFontDuring {
 public:
  explicit TApplicationFontDuring(const QFont& font) : FSaved(QApplication::font()) {
    QApplication::setFont(font);
  }
  ~TApplicationFontDuring() { QApplication::setFont(FSaved); }
  TApplicationFontDuring(const TApplicationFontDuring&) = delete;
  TApplicationFontDuring& operator=(const TApplicationFontDuring&) = delete;

 private:
  const QFont FSaved;
};

void SetPixelFont(QWidget* widget, int pixels, bool bold) {
  QFont font = widget->font();
  font.setPixelSize(pixels);
  font.setBold(bold);
  widget->setFont(font);
}

}  // namespace

TMainWindow::TMainWindow(TProcessState& state, TMainWindowServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      EndProcess([] { std::exit(1); }),
      ui(std::make_unique<Ui::TMainWindow>()),
      FState(state),
      FServices(services),
      FCommands(state, *this, *services.Scan),
      FUpdate(*this, *services.Update),
      FChosenTarget(services.Target) {
  if (services.Quarantine)
    FQuarantine = std::make_unique<TQuarantineCommands>(*this, *services.Quarantine);
  FUpdate.Guarded = [this](const std::function<void()>& handler) { Guarded(handler); };
  RegisterPictures();
  // The banner is decoded on the second core while the controls are made.
  std::future<QImage> banner = std::async(std::launch::async | std::launch::deferred,
                                          [] { return LoadJpegImage(":/pictures/banner.jpg"); });
  // The window's font is set before its controls exist, so each is made and measured once in it.
  QFont font(InstalledFamily(QStringLiteral("Segoe UI")));
  font.setPixelSize(13);
  setFont(font);
  {
    // The layout makes the tab pages without a parent, so their text boxes would lay out their
    // text in the application's font first and again in the window's. The application's own font
    // is back before anything can show a message box.
    TApplicationFontDuring windowFont(font);
    ui->setupUi(this);
  }
  UseInstalledFamilies(*this);  // the fonts the layout gives labels, before they are measured
  SetUpLook();
  SetUpFoundList();
  CreateBars();
  ui->BannerImage->setPixmap(QPixmap::fromImage(banner.get()));
  ConnectHandlers();
  SetUpPainting();
  StartUpdateTimer();
  LoadSignatureDatabase();
}

void TMainWindow::SetUpLook() {
  // Labels show texts from the database, the registry and the update server: never markup.
  for (QLabel* label : findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
  setWindowTitle(QString::fromUtf8(ApplicationTitle));
  ui->StatusBar->setText(QString::fromUtf8(ApplicationTitle));
  setFixedSize(743, 539);
  move(471, 308);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);

  SetPixelFont(ui->IntroductionHeading, 16, true);
  for (QLabel* label : {ui->LastScanLink, ui->DatabaseVersion, ui->FoundCaption, ui->FoundCount})
    SetPixelFont(label, 13, true);
  for (QLabel* red : {ui->FoundCaption, ui->FoundCount}) {
    QPalette p = red->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    red->setPalette(p);
  }
  // The pages carry the window's white; the memos need no margin beyond their frame to show the
  // lines their designed heights hold.
  for (QWidget* page :
       {ui->WelcomePage, ui->ScanPage, ui->AboutPage, ui->TargetsPage, ui->QuarantinePage}) {
    page->setAutoFillBackground(true);
    page->setPalette(white);
  }
  for (QPlainTextEdit* memo : {ui->WelcomeText, ui->TopAdwareText, ui->IntroductionText})
    memo->document()->setDocumentMargin(2);
  QPalette introduction = ui->IntroductionText->palette();
  introduction.setColor(QPalette::Base, Qt::white);
  ui->IntroductionText->setPalette(introduction);

  QList<QLabel*> shownFirst;
  for (QLabel* label : findChildren<QLabel*>())
    if (!ui->ScanPage->isAncestorOf(label) && !ui->AboutPage->isAncestorOf(label))
      shownFirst.append(label);
  SizeLabels(shownFirst);
}

// Labels are as wide as their text, and stay so as their text changes.
void TMainWindow::SizeLabels(const QList<QLabel*>& labels) {
  for (QLabel* label : labels)
    if (label != ui->BannerImage && label != ui->ShieldImage && label != ui->AboutIcon &&
        label != ui->StatusBar)
      label->adjustSize();
}

void TMainWindow::SetUpFoundList() {
  ui->FoundList->setUniformRowHeights(true);  // every row is one line with a check box
  ui->FoundList->setItemDelegate(new TCheckedRowsYellow(ui->FoundList));
  connect(ui->FoundList, &QTreeWidget::itemChanged, ui->FoundList->viewport(),
          qOverload<>(&QWidget::update));
  connect(ui->FoundList, &QTreeWidget::itemChanged, this,
          [this] { Guarded([this] { FCommands.TicksChanged(); }); });
}

void TMainWindow::CreateBars() {
  FScanProgressBar = CreateBar(ui->ScanPage, QRect(7, 368, 721, 19), false, 0, msFast);
  FUpdateProgressBar = CreateBar(ui->StatusGroup, QRect(120, 40, 150, 19), true, 50, msMedium);
  FUpdateProgressBar->SetVisible(false);
  FUpdateProgressBar->raise();  // over DatabaseVersion
}

void TMainWindow::ConnectHandlers() {
  for (QWidget* w : {static_cast<QWidget*>(ui->ScanPage), static_cast<QWidget*>(ui->ScanButton),
                     static_cast<QWidget*>(ui->CleanButton), static_cast<QWidget*>(ui->FoundCount),
                     static_cast<QWidget*>(ui->LastScanLink)}) {
    w->setMouseTracking(true);
    w->installEventFilter(this);
  }
  connect(ui->ScanButton, &QPushButton::clicked, this,
          [this] { Guarded([this] { StartOrAbortScan(); }); });
  connect(ui->ScanNowButton, &QPushButton::clicked, this,
          [this] { Guarded([this] { StartOrAbortScan(); }); });
  connect(ui->CleanButton, &QPushButton::clicked, this,
          [this] { Guarded([this] { ConfirmAndClean(); }); });
  connect(ui->UpdateButton, &QPushButton::clicked, this,
          [this] { Guarded([this] { CheckForUpdate(); }); });
  ConnectPageHandlers();
}

void TMainWindow::ConnectPageHandlers() {
  connect(ui->Pages, &QTabWidget::currentChanged, this,
          [this](int index) { Guarded([this, index] { PageShown(index); }); });
  connect(ui->RefreshTargetsButton, &QPushButton::clicked, this,
          [this] { Guarded([this] { ListTargets(); }); });
  connect(ui->TargetList, &QTreeWidget::itemSelectionChanged, this,
          [this] { Guarded([this] { ChooseSelectedTarget(); }); });
  connect(ui->QuarantineList, &QTreeWidget::itemSelectionChanged, this, [this] {
    const bool any = !ui->QuarantineList->selectedItems().isEmpty();
    ui->RestoreButton->setEnabled(any);
    ui->DeleteButton->setEnabled(any);
  });
  const std::pair<QPushButton*, void (TQuarantineCommands::*)()> quarantineButtons[] = {
      {ui->RestoreButton, &TQuarantineCommands::RestoreSelected},
      {ui->DeleteButton, &TQuarantineCommands::DeleteSelected},
      {ui->UndoCleanButton, &TQuarantineCommands::UndoLastClean},
      {ui->RefreshQuarantineButton, &TQuarantineCommands::Refresh}};
  for (const auto& [button, command] : quarantineButtons)
    connect(button, &QPushButton::clicked, this, [this, command] {
      Guarded([this, command] {
        if (FQuarantine) (FQuarantine.get()->*command)();
      });
    });
}

// The targets are looked for when their page is first shown, not at start-up; the quarantine is
// listed afresh every time its page is shown.
void TMainWindow::PageShown(int index) {
  QWidget* page = ui->Pages->widget(index);
  if (page == ui->TargetsPage && !FTargetsListed)
    ListTargets();
  else if (page == ui->QuarantinePage && FQuarantine)
    FQuarantine->Refresh();
}

void TMainWindow::ListTargets() {
  if (!FServices.ListTargets) return;
  FTargetsListed = true;
  FTargets = FServices.ListTargets(FChosenTarget);
  FSelectingTarget = true;
  ui->TargetList->clear();
  for (const TTargetEntry& entry : FTargets) {
    auto* item = new QTreeWidgetItem(QStringList{Q(entry.Name), Q(entry.Folder), Q(entry.Users)});
    item->setToolTip(1, Q(entry.Folder));
    ui->TargetList->addTopLevelItem(item);
  }
  FSelectingTarget = false;
  SelectTargetRow(TargetEntryIndex(FTargets, FChosenTarget));
  SetLabelText(ui->ChosenTarget, "Next scan: " + TargetChoiceText(FChosenTarget));
}

void TMainWindow::SelectTargetRow(int row) {
  FSelectingTarget = true;
  ui->TargetList->clearSelection();
  if (QTreeWidgetItem* item = ui->TargetList->topLevelItem(row)) {
    item->setSelected(true);
    ui->TargetList->setCurrentItem(item);
  }
  FSelectingTarget = false;
}

void TMainWindow::ChooseSelectedTarget() {
  if (FSelectingTarget || !FServices.ChooseTarget) return;
  const QList<QTreeWidgetItem*> selected = ui->TargetList->selectedItems();
  if (selected.isEmpty()) return;
  const int row = ui->TargetList->indexOfTopLevelItem(selected.first());
  if (row < 0 || static_cast<size_t>(row) >= FTargets.size()) return;
  const TScanTargetChoice choice = FTargets[static_cast<size_t>(row)].Choice;
  std::string idleStatusBar;
  try {
    idleStatusBar = FServices.ChooseTarget(choice);
  } catch (...) {
    // The target stays what it was, and so does the selection.
    SelectTargetRow(TargetEntryIndex(FTargets, FChosenTarget));
    throw;
  }
  FChosenTarget = choice;
  SetLabelText(ui->ChosenTarget, "Next scan: " + TargetChoiceText(FChosenTarget));
  if (!FState.ScanRunning)
    SetStatusBar(idleStatusBar.empty() ? std::string(ApplicationTitle) : idleStatusBar);
}

// UpdateTimer starts counting when the window's design is loaded.
void TMainWindow::StartUpdateTimer() {
  FUpdateTimer = new QTimer(this);
  FUpdateTimer->setInterval(1000);
  connect(FUpdateTimer, &QTimer::timeout, this,
          [this] { Guarded([this] { UpdateTimerFired(); }); });
  FUpdateTimer->start();
}

void TMainWindow::SetUpPainting() {
  FHeldPaint = new QTimer(this);
  FHeldPaint->setSingleShot(true);
  connect(FHeldPaint, &QTimer::timeout, this, [this] {
    QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
  });
  // The block moves one pixel per paint, so a tick that waited for the paint interval would slow
  // the marquee down to the interval's pace.
  for (TSegmentProgress* bar : {FScanProgressBar, FUpdateProgressBar}) {
    connect(&bar->Timer(), &QTimer::timeout, this, [this, bar] {
      FPaintNow = true;
      bar->repaint();
      FPaintNow = false;
    });
  }
}

TMainWindow::~TMainWindow() {
  qDeleteAll(FPendingRows);
}

// The Scan and About pages are not on screen before the window's first paint, nor is the icon
// needed to draw it; their labels are measured, the found list's columns sized and their pictures
// decoded right after it. (Sizing the columns measures the list's header in a bold face of its
// own.)
void TMainWindow::SetUpHiddenPages() {
  SizeLabels(ui->ScanPage->findChildren<QLabel*>() + ui->AboutPage->findChildren<QLabel*>());
  ui->FoundList->setColumnWidth(0, 200);
  ui->FoundList->header()->setStretchLastSection(true);
  for (auto [list, widths] : {std::pair<QTreeWidget*, QList<int>>{ui->TargetList, {190, 230}},
                              {ui->QuarantineList, {120, 170, 115, 60}}})
    for (int column = 0; column < widths.size(); ++column)
      list->setColumnWidth(column, widths[column]);
  ui->ShieldImage->setPixmap(LoadJpegPixmap(":/pictures/shield.jpg"));
  const QPixmap icon = LoadJpegPixmap(":/pictures/icon.jpg");
  if (icon.isNull()) return;
  QIcon windowIcon;
  for (int size : {16, 32, 48, 256})
    windowIcon.addPixmap(icon.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  setWindowIcon(windowIcon);
  ui->AboutIcon->setPixmap(icon.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TMainWindow::LoadSignatureDatabase() {
  if (FServices.LoadDatabase) {
    try {
      FState.Database = FServices.LoadDatabase(FServices.DatabasePath, FState.DatabaseLines);
    } catch (const std::exception& error) {
      FState.Database = {FServices.DatabasePath, error.what(), 0};
    }
  }
  FState.Database.Lines = FState.DatabaseLines.Count();
  SetDatabaseVersion(DatabaseVersionText(FState.Database));
}

void TMainWindow::ShowLastScan() {
  Guarded([this] { SetLastScan(FServices.ReadScanDate()); });
}

void TMainWindow::StartOrAbortScan() {
  FCommands.StartOrAbortScan();
  EndPumping();
}
void TMainWindow::ConfirmAndClean() {
  FCommands.ConfirmAndClean();
  EndPumping();
}
void TMainWindow::OpenScanLog() {
  FServices.Scan->OpenLog();
}

void TMainWindow::UpdateTimerFired() {
  FUpdate.UpdateTimerFired();
}
void TMainWindow::CheckForUpdate() {
  FUpdate.UpdatePressed();
}

void TMainWindow::ReportError(const std::string& message) {
  FServices.Scan->Boxes->Show(ErrorReportText(message), ApplicationTitle, MB_ICONERROR | MB_OK);
}

void TMainWindow::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ReportError(e.what());
  }
}

void TMainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (FShown) return;
  FShown = true;
  // After the window is on screen, so an error box about the record appears over it.
  QTimer::singleShot(0, this, [this] { ShowLastScan(); });
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  EndProcess();
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove)
    StatusHint(watched, static_cast<QMouseEvent*>(event)->position().toPoint());
  const bool button = event->type() == QEvent::MouseButtonPress ||
                      event->type() == QEvent::MouseButtonDblClick ||
                      event->type() == QEvent::MouseButtonRelease;
  if (button && watched == ui->LastScanLink && LastScanLinkMouse(static_cast<QMouseEvent*>(event)))
    return true;
  return QWidget::eventFilter(watched, event);
}

void TMainWindow::StatusHint(QObject* watched, QPoint at) {
  // A move that a control passes on to the page is not a move over the page itself.
  if (watched == ui->ScanPage && ui->ScanPage->childAt(at) == nullptr)
    SetStatusBar(ApplicationTitle);
  else if (watched == ui->ScanButton)
    SetStatusBar("Scan you computer NOW!");
  else if (watched == ui->CleanButton)
    SetStatusBar("Clean located threats");
  else if (watched == ui->FoundCount)
    SetStatusBar("Object(s) found by scan process.");
}

// The release goes to the label that had the press even when the pointer has left it.
bool TMainWindow::LastScanLinkMouse(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return false;
  if (event->type() != QEvent::MouseButtonRelease) {  // a double click's second press too
    FLastScanLinkPressed = true;
    return true;
  }
  const bool click =
      FLastScanLinkPressed && ui->LastScanLink->rect().contains(event->position().toPoint());
  FLastScanLinkPressed = false;
  if (click) Guarded([this] { OpenScanLog(); });
  return true;
}

void TMainWindow::ShowScanPage() {
  ui->Pages->setCurrentIndex(1);
}
void TMainWindow::SetScanButtonCaption(const std::string& text) {
  ui->ScanButton->setText(Q(text));
}
void TMainWindow::SetCleanEnabled(bool enabled) {
  ui->CleanButton->setEnabled(enabled);
}
void TMainWindow::SetStatus(const std::string& text) {
  SetLabelText(ui->StatusLabel, text);
}
void TMainWindow::SetScanningStatus(const std::string& shown) {
  FLineChanges.StatusBar = shown;
  FLineChanges.Scanning = true;
  if (!FPumping) ApplyLineChanges();
}

void TMainWindow::SetStatusBar(const std::string& text) {
  FLineChanges.StatusBar = text;
  FLineChanges.Scanning = false;
  if (!FPumping) ApplyLineChanges();
}
void TMainWindow::SetCheckedCount(int count) {
  FLineChanges.CheckedCount = count;
  if (!FPumping) ApplyLineChanges();
}
void TMainWindow::SetFoundCount(int count) {
  FLineChanges.FoundCount = count;
  if (!FPumping) ApplyLineChanges();
}
void TMainWindow::SetLastScan(const std::string& text) {
  SetLabelText(ui->LastScanLink, text);
}
void TMainWindow::SetProgressMarquee(bool marquee) {
  ApplyLineChanges();
  FScanProgressBar->SetMode(marquee ? pmMarquee : pmNormal);
}
void TMainWindow::SetProgressMax(int max) {
  ApplyLineChanges();
  FScanProgressBar->SetMax(max);
}
int TMainWindow::ProgressMax() const {
  return FScanProgressBar->Max();
}
void TMainWindow::SetProgressPosition(int position) {
  FLineChanges.Position = position;
  if (!FPumping) ApplyLineChanges();
}

void TMainWindow::FoundListClear() {
  qDeleteAll(std::exchange(FPendingRows, {}));
  ui->FoundList->clear();
}

void TMainWindow::FoundListAdd(const std::string& caption, const std::string& location) {
  // Ticked before it joins the list: ticking a row of the list lays the whole list out again.
  auto* item = new QTreeWidgetItem(QStringList{Q(caption), Q(location)});
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(0, Qt::Checked);
  FPendingRows.append(item);
  if (!FPumping) AddPendingRows();
}

int TMainWindow::FoundListCount() const {
  return ui->FoundList->topLevelItemCount() + static_cast<int>(FPendingRows.size());
}

bool TMainWindow::FoundListChecked(int row) const {
  const int listed = ui->FoundList->topLevelItemCount();
  const QTreeWidgetItem* item =
      row < listed ? ui->FoundList->topLevelItem(row) : FPendingRows[row - listed];
  return item->checkState(0) == Qt::Checked;
}

void TMainWindow::FoundListDelete(int row) {
  AddPendingRows();
  delete ui->FoundList->takeTopLevelItem(row);
}

// The reason comes first in the Location column, where a long path would hide it, and is the
// row's tool tip.
void TMainWindow::FoundListLeftInPlace(int row, const std::string& reason) {
  AddPendingRows();
  QTreeWidgetItem* item = ui->FoundList->topLevelItem(row);
  if (!item) return;
  QVariant location = item->data(1, Qt::UserRole);
  if (!location.isValid()) {
    location = item->text(1);
    item->setData(1, Qt::UserRole, location);
  }
  const QString why = "Left in place (" + Q(reason) + ")";
  item->setText(1, why + ": " + location.toString());
  item->setToolTip(0, why);
  item->setToolTip(1, why + ": " + location.toString());
}

void TMainWindow::FoundListInsert(int row, const std::string& caption,
                                  const std::string& location) {
  AddPendingRows();
  auto* item = new QTreeWidgetItem(QStringList{Q(caption), Q(location)});
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(0, Qt::Checked);
  ui->FoundList->insertTopLevelItem(row, item);
}

void TMainWindow::AddPendingRows() {
  if (!FPendingRows.isEmpty()) ui->FoundList->addTopLevelItems(std::exchange(FPendingRows, {}));
}

void TMainWindow::ApplyLineChanges() {
  TLineChanges changes = std::exchange(FLineChanges, {});
  AddPendingRows();
  if (changes.CheckedCount) SetLabelText(ui->CheckedCount, std::to_string(*changes.CheckedCount));
  if (changes.FoundCount) SetLabelText(ui->FoundCount, std::to_string(*changes.FoundCount));
  if (changes.Position) FScanProgressBar->SetPosition(*changes.Position);
  if (changes.StatusBar)
    ui->StatusBar->setText(
        Q(changes.Scanning ? "Scanning " + *changes.StatusBar : *changes.StatusBar));
}

// A scan pumps after every database line, far more often than anyone can see: the messages are
// handled at most once per pump interval, and the lines' texts, progress, found count and found
// rows reach the controls then (or when the window paints, or the command ends), each text with
// its latest value. One slow
// line still lets the messages through after it.
void TMainWindow::ProcessMessages() {
  FPumping = true;
  const qint64 now = CoarseClockNs();
  if (FLastPumpNs != 0 && now - FLastPumpNs < kPumpIntervalNs) return;
  FLastPumpNs = now;
  ApplyLineChanges();
  QCoreApplication::processEvents();
}

void TMainWindow::EndPumping() {
  FPumping = false;
  ApplyLineChanges();
}

// The scan changes the window with every database line and pumps messages after each; drawing
// the window that often would cost more than the scan itself. The window is drawn at most once
// per paint interval; a request that comes sooner is held and sent again when it is due.
bool TMainWindow::event(QEvent* event) {
  if (event->type() == QEvent::Paint && !FHiddenPagesDue) {
    FHiddenPagesDue = true;
    QTimer::singleShot(0, this, [this] { SetUpHiddenPages(); });
  }
  if (event->type() == QEvent::UpdateRequest) {
    // While a command pumps, its window is drawn less often: each drawing of the found list
    // lays out and shapes every visible row's text again.
    const qint64 interval = FPumping ? kPumpingPaintIntervalMs : kPaintIntervalMs;
    if (!FPaintNow && FLastPaint.isValid() && FLastPaint.elapsed() < interval) {
      if (!FHeldPaint->isActive())
        FHeldPaint->start(static_cast<int>(interval - FLastPaint.elapsed()));
      return true;
    }
    FLastPaint.start();
    ApplyLineChanges();  // what is drawn is the latest
  }
  return QWidget::event(event);
}

void TMainWindow::SetUpdateTimerEnabled(bool enabled) {
  if (enabled)
    FUpdateTimer->start();
  else
    FUpdateTimer->stop();
}
void TMainWindow::SetUpdateEnabled(bool enabled) {
  ui->UpdateButton->setEnabled(enabled);
}
void TMainWindow::SetScanNowEnabled(bool enabled) {
  ui->ScanNowButton->setEnabled(enabled);
}
void TMainWindow::SetUpdateProgressMarquee(bool marquee) {
  FUpdateProgressBar->SetMode(marquee ? pmMarquee : pmNormal);
}
void TMainWindow::SetUpdateProgressVisible(bool visible) {
  FUpdateProgressBar->SetVisible(visible);
}
void TMainWindow::SetUpdateProgressMax(int max) {
  FUpdateProgressBar->SetMax(max);
}
void TMainWindow::SetUpdateProgressPosition(int position) {
  FUpdateProgressBar->SetPosition(position);
}
void TMainWindow::SetDatabaseVersion(const std::string& text) {
  SetLabelText(ui->DatabaseVersion, text);
}
void TMainWindow::SetDatabaseVersionVisible(bool visible) {
  ui->DatabaseVersion->setVisible(visible);
}

void TMainWindow::SetTopAdware(const std::string& text) {
  ui->TopAdwareText->setPlainText(Q(text).replace("\r\n", "\n"));
}

void TMainWindow::SetUpdateFailure(const std::string& text) {
  SetLabelText(ui->UpdateFailure, text);
  ui->UpdateFailure->setVisible(!text.empty());
}

void TMainWindow::ShowQuarantine(const std::vector<TQuarantineRow>& rows) {
  ui->QuarantineList->clear();
  QList<QTreeWidgetItem*> items;
  for (const TQuarantineRow& row : rows) {
    auto* item = new QTreeWidgetItem(
        QStringList{Q(row.Name), Q(row.Place), Q(row.Date), Q(row.Size), Q(row.State)});
    item->setData(0, Qt::UserRole, Q(row.Id));
    item->setToolTip(1, Q(row.Place));
    items.append(item);
  }
  ui->QuarantineList->addTopLevelItems(items);
  SetLabelText(ui->QuarantineCount, std::to_string(rows.size()) + " object(s) in the quarantine");
}

std::vector<std::string> TMainWindow::SelectedQuarantineIds() const {
  std::vector<std::string> ids;
  for (int row = 0; row < ui->QuarantineList->topLevelItemCount(); ++row) {
    const QTreeWidgetItem* item = ui->QuarantineList->topLevelItem(row);
    if (item->isSelected()) ids.push_back(item->data(0, Qt::UserRole).toString().toStdString());
  }
  return ids;
}

void TMainWindow::CloseMainWindow() {
  close();
}

}  // namespace grendix
