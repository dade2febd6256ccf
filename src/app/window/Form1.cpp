#include "app/window/Form1.h"

#include "app/ErrorReport.h"
#include "app/window/FontSubstitutes.h"
#include "app/window/JpegPixmap.h"
#include "app/window/QtMessageBoxes.h"
#include "controls/SegmentProgress.h"
#include "core/Branding.h"
#include "ui_Form1.h"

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
#include <filesystem>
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

// List1CustomDrawItem: a ticked row is drawn on yellow (0x00FFFF, red and green full).
class TList1CustomDrawItem : public QStyledItemDelegate {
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

TForm1::TForm1(TProcessState& state, TForm1Services& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      EndProcess([] { std::exit(1); }),
      ui(std::make_unique<Ui::TForm1>()),
      FState(state),
      FServices(services),
      FCommands(state, *this, *services.Scan),
      FUpdate(*this, *services.Update) {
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
  SetUpList1();
  CreateBars();
  ui->Image1->setPixmap(QPixmap::fromImage(banner.get()));
  ConnectHandlers();
  SetUpPainting();
  StartTimer2();
  FormCreate();
}

void TForm1::SetUpLook() {
  // Labels show texts from the database, the registry and the update server: never markup.
  for (QLabel* label : findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
  setWindowTitle(QString::fromUtf8(ApplicationTitle));
  ui->Panel1->setText(QString::fromUtf8(ApplicationTitle));
  setFixedSize(743, 539);
  move(471, 308);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);

  SetPixelFont(ui->Label12, 16, true);
  for (QLabel* label : {ui->Label17, ui->Label15, ui->Label1, ui->Label2})
    SetPixelFont(label, 13, true);
  for (QLabel* red : {ui->Label1, ui->Label2}) {
    QPalette p = red->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    red->setPalette(p);
  }
  // The pages carry the window's white; the memos need no margin beyond their frame to show the
  // lines their designed heights hold.
  for (QWidget* page : {ui->TabSheet0, ui->TabSheet1, ui->TabSheet2}) {
    page->setAutoFillBackground(true);
    page->setPalette(white);
  }
  for (QPlainTextEdit* memo : {ui->Memo1, ui->Memo2, ui->Memo3})
    memo->document()->setDocumentMargin(2);
  QPalette memo3 = ui->Memo3->palette();
  memo3.setColor(QPalette::Base, Qt::white);
  ui->Memo3->setPalette(memo3);

  QList<QLabel*> shownFirst;
  for (QLabel* label : findChildren<QLabel*>())
    if (!ui->TabSheet1->isAncestorOf(label) && !ui->TabSheet2->isAncestorOf(label))
      shownFirst.append(label);
  SizeLabels(shownFirst);
}

// Labels are as wide as their text, and stay so as their text changes.
void TForm1::SizeLabels(const QList<QLabel*>& labels) {
  for (QLabel* label : labels)
    if (!label->objectName().startsWith("Image") && label != ui->Panel1) label->adjustSize();
}

void TForm1::SetUpList1() {
  ui->List1->setUniformRowHeights(true);  // every row is one line with a check box
  ui->List1->setItemDelegate(new TList1CustomDrawItem(ui->List1));
  connect(ui->List1, &QTreeWidget::itemChanged, ui->List1->viewport(),
          qOverload<>(&QWidget::update));
}

void TForm1::CreateBars() {
  Fup1 = CreateBar(ui->TabSheet1, QRect(7, 368, 721, 19), false, 0, msFast);
  Fub2 = CreateBar(ui->GroupBox1, QRect(120, 40, 150, 19), true, 50, msMedium);
  Fub2->SetVisible(false);
  Fub2->raise();  // over Label15
}

void TForm1::ConnectHandlers() {
  for (QWidget* w : {static_cast<QWidget*>(ui->TabSheet1), static_cast<QWidget*>(ui->Button1),
                     static_cast<QWidget*>(ui->Button2), static_cast<QWidget*>(ui->Label2),
                     static_cast<QWidget*>(ui->Label17)}) {
    w->setMouseTracking(true);
    w->installEventFilter(this);
  }
  connect(ui->Button1, &QPushButton::clicked, this,
          [this] { Guarded([this] { Button1Click(); }); });
  connect(ui->Button4, &QPushButton::clicked, this,
          [this] { Guarded([this] { Button1Click(); }); });
  connect(ui->Button2, &QPushButton::clicked, this,
          [this] { Guarded([this] { Button2Click(); }); });
  connect(ui->Button3, &QPushButton::clicked, this,
          [this] { Guarded([this] { Button3Click(); }); });
}

// Timer2 starts counting when the window's design is loaded.
void TForm1::StartTimer2() {
  FTimer2 = new QTimer(this);
  FTimer2->setInterval(1000);
  connect(FTimer2, &QTimer::timeout, this, [this] { Guarded([this] { Timer2Timer(); }); });
  FTimer2->start();
}

void TForm1::SetUpPainting() {
  FHeldPaint = new QTimer(this);
  FHeldPaint->setSingleShot(true);
  connect(FHeldPaint, &QTimer::timeout, this, [this] {
    QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
  });
  // The block moves one pixel per paint, so a tick that waited for the paint interval would slow
  // the marquee down to the interval's pace.
  for (TSegmentProgress* bar : {Fup1, Fub2}) {
    connect(&bar->Timer(), &QTimer::timeout, this, [this, bar] {
      FPaintNow = true;
      bar->repaint();
      FPaintNow = false;
    });
  }
}

TForm1::~TForm1() {
  qDeleteAll(FPendingRows);
}

// The Scan and About pages are not on screen before the window's first paint, nor is the icon
// needed to draw it; their labels are measured, the found list's columns sized and their pictures
// decoded right after it. (Sizing the columns measures the list's header in a bold face of its
// own.)
void TForm1::SetUpHiddenPages() {
  if (FServices.AfterFirstPaint) FServices.AfterFirstPaint();
  SizeLabels(ui->TabSheet1->findChildren<QLabel*>() + ui->TabSheet2->findChildren<QLabel*>());
  ui->List1->setColumnWidth(0, 200);
  ui->List1->header()->setStretchLastSection(true);
  ui->Image2->setPixmap(LoadJpegPixmap(":/pictures/shield.jpg"));
  const QPixmap icon = LoadJpegPixmap(":/pictures/icon.jpg");
  if (icon.isNull()) return;
  QIcon windowIcon;
  for (int size : {16, 32, 48, 256})
    windowIcon.addPixmap(icon.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  setWindowIcon(windowIcon);
  ui->Image3->setPixmap(icon.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TForm1::FormCreate() {
  Guarded([this] {
    std::error_code ec;
    if (FServices.LoadDatabase && std::filesystem::is_regular_file(FServices.DatabasePath, ec))
      FServices.LoadDatabase(FServices.DatabasePath, FState.DatabaseLines);
  });
}

void TForm1::FormShow() {
  Guarded([this] { SetLastScan(FServices.ReadScanDate()); });
}

void TForm1::Button1Click() {
  FCommands.Button1Click();
  EndPumping();
}
void TForm1::Button2Click() {
  FCommands.Button2Click();
  EndPumping();
}
void TForm1::Label17Click() {
  FServices.Scan->OpenLog();
}

void TForm1::Timer2Timer() {
  FUpdate.UpdateTimerFired();
}
void TForm1::Button3Click() {
  FUpdate.UpdatePressed();
}

void TForm1::ReportError(const std::string& message) {
  FServices.Scan->Boxes->Show(ErrorReportText(message), ApplicationTitle, MB_ICONERROR | MB_OK);
}

void TForm1::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ReportError(e.what());
  }
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (FShown) return;
  FShown = true;
  // After the window is on screen, so an error box about the record appears over it.
  QTimer::singleShot(0, this, [this] { FormShow(); });
}

void TForm1::closeEvent(QCloseEvent* event) {
  event->accept();
  EndProcess();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove)
    StatusHint(watched, static_cast<QMouseEvent*>(event)->position().toPoint());
  const bool button = event->type() == QEvent::MouseButtonPress ||
                      event->type() == QEvent::MouseButtonDblClick ||
                      event->type() == QEvent::MouseButtonRelease;
  if (button && watched == ui->Label17 && Label17Mouse(static_cast<QMouseEvent*>(event)))
    return true;
  return QWidget::eventFilter(watched, event);
}

void TForm1::StatusHint(QObject* watched, QPoint at) {
  // A move that a control passes on to the page is not a move over the page itself.
  if (watched == ui->TabSheet1 && ui->TabSheet1->childAt(at) == nullptr)
    SetStatusBar(ApplicationTitle);
  else if (watched == ui->Button1)
    SetStatusBar("Scan you computer NOW!");
  else if (watched == ui->Button2)
    SetStatusBar("Clean located threats");
  else if (watched == ui->Label2)
    SetStatusBar("Object(s) found by scan process.");
}

// The release goes to the label that had the press even when the pointer has left it.
bool TForm1::Label17Mouse(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return false;
  if (event->type() != QEvent::MouseButtonRelease) {  // a double click's second press too
    FLabel17Pressed = true;
    return true;
  }
  const bool click = FLabel17Pressed && ui->Label17->rect().contains(event->position().toPoint());
  FLabel17Pressed = false;
  if (click) Guarded([this] { Label17Click(); });
  return true;
}

void TForm1::ShowScanPage() {
  ui->pc1->setCurrentIndex(1);
}
void TForm1::SetScanButtonCaption(const std::string& text) {
  ui->Button1->setText(Q(text));
}
void TForm1::SetCleanEnabled(bool enabled) {
  ui->Button2->setEnabled(enabled);
}
void TForm1::SetStatus(const std::string& text) {
  SetLabelText(ui->Label7, text);
}
void TForm1::SetStatusBar(const std::string& text) {
  FLineChanges.StatusBar = text;
  if (!FPumping) ApplyLineChanges();
}
void TForm1::SetCheckedCount(int count) {
  FLineChanges.CheckedCount = count;
  if (!FPumping) ApplyLineChanges();
}
void TForm1::SetFoundCount(int count) {
  FLineChanges.FoundCount = count;
  if (!FPumping) ApplyLineChanges();
}
void TForm1::SetLastScan(const std::string& text) {
  SetLabelText(ui->Label17, text);
}
void TForm1::SetProgressMarquee(bool marquee) {
  ApplyLineChanges();
  Fup1->SetMode(marquee ? pmMarquee : pmNormal);
}
void TForm1::SetProgressMax(int max) {
  ApplyLineChanges();
  Fup1->SetMax(max);
}
int TForm1::ProgressMax() const {
  return Fup1->Max();
}
void TForm1::SetProgressPosition(int position) {
  FLineChanges.Position = position;
  if (!FPumping) ApplyLineChanges();
}

void TForm1::FoundListClear() {
  qDeleteAll(std::exchange(FPendingRows, {}));
  ui->List1->clear();
}

void TForm1::FoundListAdd(const std::string& caption, const std::string& location) {
  // Ticked before it joins the list: ticking a row of the list lays the whole list out again.
  auto* item = new QTreeWidgetItem(QStringList{Q(caption), Q(location)});
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(0, Qt::Checked);
  FPendingRows.append(item);
  if (!FPumping) AddPendingRows();
}

int TForm1::FoundListCount() const {
  return ui->List1->topLevelItemCount() + static_cast<int>(FPendingRows.size());
}

bool TForm1::FoundListChecked(int row) const {
  const int listed = ui->List1->topLevelItemCount();
  const QTreeWidgetItem* item =
      row < listed ? ui->List1->topLevelItem(row) : FPendingRows[row - listed];
  return item->checkState(0) == Qt::Checked;
}

void TForm1::FoundListDelete(int row) {
  AddPendingRows();
  delete ui->List1->takeTopLevelItem(row);
}

void TForm1::AddPendingRows() {
  if (!FPendingRows.isEmpty()) ui->List1->addTopLevelItems(std::exchange(FPendingRows, {}));
}

void TForm1::ApplyLineChanges() {
  TLineChanges changes = std::exchange(FLineChanges, {});
  AddPendingRows();
  if (changes.CheckedCount) SetLabelText(ui->Label6, std::to_string(*changes.CheckedCount));
  if (changes.FoundCount) SetLabelText(ui->Label2, std::to_string(*changes.FoundCount));
  if (changes.Position) Fup1->SetPosition(*changes.Position);
  if (changes.StatusBar) ui->Panel1->setText(Q(*changes.StatusBar));
}

// A scan pumps after every database line, far more often than anyone can see: the messages are
// handled at most once per pump interval, and the lines' texts, progress, found count and found
// rows reach the controls then (or when the window paints, or the command ends), each text with
// its latest value. One slow
// line still lets the messages through after it.
void TForm1::ProcessMessages() {
  FPumping = true;
  const qint64 now = CoarseClockNs();
  if (FLastPumpNs != 0 && now - FLastPumpNs < kPumpIntervalNs) return;
  FLastPumpNs = now;
  ApplyLineChanges();
  QCoreApplication::processEvents();
}

void TForm1::EndPumping() {
  FPumping = false;
  ApplyLineChanges();
}

// The scan changes the window with every database line and pumps messages after each; drawing
// the window that often would cost more than the scan itself. The window is drawn at most once
// per paint interval; a request that comes sooner is held and sent again when it is due.
bool TForm1::event(QEvent* event) {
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

void TForm1::SetUpdateTimerEnabled(bool enabled) {
  if (enabled)
    FTimer2->start();
  else
    FTimer2->stop();
}
void TForm1::SetUpdateEnabled(bool enabled) {
  ui->Button3->setEnabled(enabled);
}
void TForm1::SetScanNowEnabled(bool enabled) {
  ui->Button4->setEnabled(enabled);
}
void TForm1::SetUpdateProgressMarquee(bool marquee) {
  Fub2->SetMode(marquee ? pmMarquee : pmNormal);
}
void TForm1::SetUpdateProgressVisible(bool visible) {
  Fub2->SetVisible(visible);
}
void TForm1::SetUpdateProgressMax(int max) {
  Fub2->SetMax(max);
}
void TForm1::SetUpdateProgressPosition(int position) {
  Fub2->SetPosition(position);
}
void TForm1::SetDatabaseVersion(const std::string& text) {
  SetLabelText(ui->Label15, text);
}
void TForm1::SetDatabaseVersionVisible(bool visible) {
  ui->Label15->setVisible(visible);
}

void TForm1::SetTopAdware(const std::string& text) {
  ui->Memo2->setPlainText(Q(text).replace("\r\n", "\n"));
}

void TForm1::CloseMainWindow() {
  close();
}

}  // namespace grendix
