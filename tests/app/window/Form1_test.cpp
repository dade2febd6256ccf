#include "../ScanFakes.h"

#include "app/window/Form1.h"
#include "controls/SegmentProgress.h"
#include "core/Branding.h"
#include "core/Errors.h"
#include "platform/ShellOpen.h"
#include "support/TempFolder.h"
#include "support/TestApplication.h"
#include "ui_Form1.h"
#include "update/qt/QtHandOver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include <gtest/gtest.h>

namespace grendix {
namespace {

using namespace test;

class Form1Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }
  void SetUp() override {
    services.Scan = &fake.services;
    services.ReadScanDate = [this] { return scanDate; };
    update.HandOver = &TQtHandOver::Instance();
    update.Transports = NewCurlTransport;
    update.Boxes = fake.services.Boxes;
    update.Shell = &shell;
    update.SettingsFolder = [this] { return temp.Path() + "/"; };
    services.Update = &update;
    services.LoadDatabase = [this](const std::string& path, TTextList& lines) {
      loadedFrom = path;
      lines.SetText(databaseText);
    };
  }
  std::unique_ptr<TForm1> Create() {
    auto form = std::make_unique<TForm1>(state, services);
    form->EndProcess = [this] { ++endRequests; };
    form->Timer2().stop();  // no update check in these tests
    return form;
  }

  TProcessState state;
  TFakeServices fake;
  TForm1Services services;
  TUpdateServices update;
  struct TNoShell : TShellOpen {
    void Open(const std::string&) override {}
  } shell;
  std::string scanDate = "None", loadedFrom, databaseText;
  int endRequests = 0;
  test::TTempFolder temp;
};

TEST_F(Form1Test, LaysOutTheWindowAsDesigned) {
  int afterFirstPaint = 0;
  services.AfterFirstPaint = [&] { ++afterFirstPaint; };
  TForm1 counting(state, services);
  EXPECT_TRUE(counting.Timer2().isActive());  // Timer2 counts from the window's creation
  counting.Timer2().stop();
  auto form = Create();
  Ui::TForm1& ui = form->Controls();
  EXPECT_EQ(form->size(), QSize(743, 539));
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8(ApplicationTitle));
  EXPECT_EQ(ui.Panel1->text(), QString::fromUtf8(ApplicationTitle));
  EXPECT_EQ(ui.pc1->count(), 3);
  EXPECT_EQ(ui.pc1->tabText(0), "Welcome!");
  EXPECT_EQ(ui.pc1->tabText(1), "Scan");
  EXPECT_EQ(ui.pc1->tabText(2), "About");
  EXPECT_EQ(ui.pc1->currentIndex(), 0);
  EXPECT_EQ(ui.pc1->geometry(), QRect(0, 89, 743, 425));
  EXPECT_EQ(ui.Image1->pixmap().size(), QSize(743, 89));
  // The hidden pages' pictures and the icon come right after the first paint.
  EXPECT_TRUE(ui.Image2->pixmap().isNull());
  EXPECT_EQ(afterFirstPaint, 0);
  form->show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !ui.Image2->pixmap().isNull(); }));
  EXPECT_EQ(afterFirstPaint, 1);
  form->repaint();
  QCoreApplication::processEvents();
  EXPECT_EQ(afterFirstPaint, 1);  // once
  EXPECT_EQ(ui.Image3->pixmap().size(), QSize(32, 32));
  EXPECT_FALSE(form->windowIcon().isNull());
  // Each label is as large as its text, on every page.
  for (QLabel* label : form->findChildren<QLabel*>()) {
    if (label->objectName().startsWith("Image") || label == ui.Panel1) continue;
    const QSize size = label->size(), hint = label->sizeHint();
    EXPECT_EQ(std::make_pair(size.width(), size.height()),
              std::make_pair(hint.width(), hint.height()))
        << label->objectName().toStdString();
  }
  EXPECT_EQ(ui.Button1->geometry(), QRect(-1, 8, 257, 65));
  EXPECT_FALSE(ui.Button2->isEnabled());
  EXPECT_EQ(ui.Label16->text(), "Letest Scan: ");
  EXPECT_EQ(ui.Label17->text(), "None");
  EXPECT_EQ(ui.Memo1->toPlainText().split('\n').size(), 10);
  EXPECT_EQ(ui.Memo2->toPlainText(), "Top Adware\n1.\n2.\n3.\n4.\n5.");
  EXPECT_EQ(ui.List1->headerItem()->text(0), "Object(s)");
  EXPECT_EQ(ui.List1->columnWidth(0), 200);
  EXPECT_EQ(form->up1().Max(), 100);
  EXPECT_EQ(form->ub2().Position(), 50);
  EXPECT_FALSE(form->ub2().IsVisible());
  EXPECT_EQ(form->Timer2().interval(), 1000);
}

TEST_F(Form1Test, ShowsTextFromTheServerAsItStands) {
  auto form = Create();
  Ui::TForm1& ui = form->Controls();
  const std::string markup = "<i>9.9.2015</i><img src=\"/usr/share/pixmaps/x.png\">";
  form->SetDatabaseVersion(markup);
  EXPECT_EQ(ui.Label15->text().toStdString(), markup);
  // Every label, whatever it is given, shows it as plain text.
  for (QLabel* label : form->findChildren<QLabel*>())
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
  form->SetTopAdware("<b>Top</b>\r\n1. <a href=\"x\">A</a>\r\n");
  EXPECT_EQ(ui.Memo2->toPlainText().toStdString(), "<b>Top</b>\n1. <a href=\"x\">A</a>\n");
}

TEST_F(Form1Test, LoadsTheDatabaseOnlyWhenItIsAFile) {
  std::filesystem::create_directories(temp / "tbdb.dat");
  databaseText = "c:\\a=;A;\r\n";
  services.DatabasePath = temp / "tbdb.dat";
  Create();
  EXPECT_EQ(loadedFrom, "");  // a folder of that name is not loaded
  std::filesystem::remove_all(temp / "tbdb.dat");
  temp.Write("tbdb.dat", "x");
  Create();
  EXPECT_EQ(loadedFrom, services.DatabasePath);
  EXPECT_EQ(state.DatabaseLines.Count(), 1);
}

TEST_F(Form1Test, LoadErrorGoesToTheGeneralErrorReport) {
  const std::string path = temp.Write("tbdb.dat", "x");
  services.DatabasePath = path;
  const QFont applicationFont = QApplication::font();
  QFont fontOfTheBox;
  services.LoadDatabase = [&fontOfTheBox](const std::string& p, TTextList&) {
    fontOfTheBox = QApplication::font();
    throw EFOpenError(p);
  };
  Create();
  ASSERT_EQ(fake.boxes.shown.size(), 1u);
  EXPECT_EQ(fake.boxes.shown[0], (TBox{"Cannot open file " + path + ".", ApplicationTitle, 0x10}));
  // The box comes while the window is being made, in the application's font, not the window's.
  EXPECT_EQ(fontOfTheBox, applicationFont);
  EXPECT_EQ(QApplication::font(), applicationFont);
}

TEST_F(Form1Test, ShowsTheLastScanOnceShown) {
  scanDate = "3.9.2014 14:05:09";
  auto form = Create();
  form->show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->Controls().Label17->text() != "None"; }));
  EXPECT_EQ(form->Controls().Label17->text(), "3.9.2014 14:05:09");
  QTest::mouseClick(form->Controls().Label17, Qt::LeftButton);
  EXPECT_EQ(fake.opened, 1);
}

// The pointer moving over WIDGET, as the window system reports it.
void MoveOver(QWidget* widget) {
  QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

TEST_F(Form1Test, StatusHintsStayUntilReplaced) {
  auto form = Create();
  form->show();
  Ui::TForm1& ui = form->Controls();
  ui.pc1->setCurrentIndex(1);
  MoveOver(ui.Button1);
  EXPECT_EQ(ui.Panel1->text(), "Scan you computer NOW!");
  MoveOver(ui.Label1);  // no hint of its own
  EXPECT_EQ(ui.Panel1->text(), "Scan you computer NOW!");
  MoveOver(ui.Button2);
  EXPECT_EQ(ui.Panel1->text(), "Clean located threats");
  MoveOver(ui.Label2);
  EXPECT_EQ(ui.Panel1->text(), "Object(s) found by scan process.");
  MoveOver(ui.TabSheet1);
  EXPECT_EQ(ui.Panel1->text(), QString::fromUtf8(ApplicationTitle));
}

TEST_F(Form1Test, ScanFromTheWelcomePageFillsTheListWithTickedYellowRows) {
  databaseText = "c:\\a=;Alpha;\r\nc:\\b=;Beta;\r\n";
  services.DatabasePath = temp.Write("tbdb.dat", "x");
  fake.folders = {"c:\\b"};
  fake.boxes.answers = {IDNO};
  auto form = Create();
  form->show();
  Ui::TForm1& ui = form->Controls();
  QTest::mouseClick(ui.Button4, Qt::LeftButton);
  EXPECT_EQ(ui.pc1->currentIndex(), 1);
  ASSERT_EQ(ui.List1->topLevelItemCount(), 1);
  QTreeWidgetItem* row = ui.List1->topLevelItem(0);
  EXPECT_EQ(row->text(0), "Beta");
  EXPECT_EQ(row->text(1), "c:\\b");
  EXPECT_EQ(row->checkState(0), Qt::Checked);
  EXPECT_EQ(ui.Label2->text(), "1");
  EXPECT_EQ(ui.Label6->text(), "1");
  EXPECT_TRUE(ui.Button2->isEnabled());
  EXPECT_EQ(ui.Button1->text(), "Scan");
  EXPECT_EQ(fake.opened, 1);

  auto rowColour = [&] {
    QImage shot = ui.List1->viewport()->grab().toImage();
    QRect r = ui.List1->visualItemRect(row);
    return shot.pixelColor(r.left() + 150, r.center().y());
  };
  EXPECT_EQ(rowColour(), QColor(255, 255, 0));
  row->setCheckState(0, Qt::Unchecked);
  EXPECT_NE(rowColour(), QColor(255, 255, 0));
}

TEST_F(Form1Test, ClosingEndsTheProcess) {
  auto form = Create();
  form->show();
  form->close();
  EXPECT_EQ(endRequests, 1);
}

// What the scan and the last-scan record set is drawn whole: each label is as wide as its text.
struct TLabelCase {
  const char* name;
  std::function<void(TForm1&)> set;
  QLabel* Ui::TForm1::*label;
  QString text;
};

TEST_F(Form1Test, LabelsShowTheirWholeText) {
  const TLabelCase cases[] = {
      {"checked count", [](TForm1& f) { f.SetCheckedCount(212); }, &Ui::TForm1::Label6, "212"},
      {"found count", [](TForm1& f) { f.SetFoundCount(10345); }, &Ui::TForm1::Label2, "10345"},
      {"status", [](TForm1& f) { f.SetStatus("Initializing..."); }, &Ui::TForm1::Label7,
       "Initializing..."},
      {"last scan", [](TForm1& f) { f.SetLastScan("12/31/26 11:59:59 PM"); }, &Ui::TForm1::Label17,
       "12/31/26 11:59:59 PM"},
  };
  auto form = Create();
  for (const TLabelCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(*form);
    QLabel* label = form->Controls().*c.label;
    EXPECT_EQ(label->text(), c.text);
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(c.text));
    EXPECT_GE(label->height(), label->fontMetrics().height());
  }
}

// While a command pumps, found rows and the found count wait for the next pump, but the list
// already answers for them: a row found a moment ago can be read, unticked or deleted.
TEST_F(Form1Test, FoundRowsWaitForThePumpButCountAtOnce) {
  auto form = Create();
  Ui::TForm1& ui = form->Controls();
  auto captions = [&] {
    QStringList shown;
    for (int row = 0; row < ui.List1->topLevelItemCount(); ++row)
      shown << ui.List1->topLevelItem(row)->text(0);
    return shown;
  };
  form->FoundListAdd("Alpha", "c:\\a");  // not pumping: straight into the list
  form->ProcessMessages();               // a command pumps from here on
  for (const char* name : {"Beta", "Gamma", "Delta"}) form->FoundListAdd(name, "c:\\x");
  form->SetFoundCount(4);
  EXPECT_EQ(form->FoundListCount(), 4);
  EXPECT_TRUE(form->FoundListChecked(3));

  form->FoundListDelete(2);  // Gamma, not yet shown
  EXPECT_EQ(captions(), QStringList({"Alpha", "Beta", "Delta"}));
  form->FoundListAdd("Epsilon", "c:\\e");
  form->SetFoundCount(4);
  EXPECT_EQ(form->FoundListCount(), 4);

  // Pumps until WHILE no longer holds, at most for MS milliseconds.
  auto pump = [&](int ms, const std::function<bool()>& whileTrue) {
    QElapsedTimer waited;
    waited.start();
    while (whileTrue() && waited.elapsed() < ms) form->ProcessMessages();
  };
  pump(5000, [&] { return ui.Label2->text() != "4"; });
  EXPECT_EQ(ui.Label2->text(), "4");
  EXPECT_EQ(captions(), QStringList({"Alpha", "Beta", "Delta", "Epsilon"}));

  form->FoundListAdd("Zeta", "c:\\z");
  form->FoundListClear();
  EXPECT_EQ(form->FoundListCount(), 0);
  pump(50, [] { return true; });
  EXPECT_EQ(ui.List1->topLevelItemCount(), 0);
}

// Label17 opens the log on a click: a left-button press and a release both over it.
struct TLinkCase {
  const char* name;
  QPoint press, release;  // relative to Label17
  Qt::MouseButton button;
  int opened;
};

TEST_F(Form1Test, LastScanLinkOpensTheLogOnlyOnAClick) {
  const TLinkCase cases[] = {
      {"press and release over it", {3, 3}, {4, 4}, Qt::LeftButton, 1},
      {"released elsewhere", {3, 3}, {-40, 3}, Qt::LeftButton, 0},
      {"pressed elsewhere", {-40, 3}, {3, 3}, Qt::LeftButton, 0},
      {"right button", {3, 3}, {3, 3}, Qt::RightButton, 0},
  };
  for (const TLinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    fake.opened = 0;
    auto form = Create();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QLabel* link = form->Controls().Label17;
    // Through the window, as the window system delivers it: the release goes to the widget
    // that had the press.
    QTest::mousePress(form->windowHandle(), c.button, {}, link->mapTo(form.get(), c.press));
    QTest::mouseRelease(form->windowHandle(), c.button, {}, link->mapTo(form.get(), c.release));
    EXPECT_EQ(fake.opened, c.opened);
  }
  // A double click is two clicks.
  fake.opened = 0;
  auto form = Create();
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  const QPoint at = form->Controls().Label17->mapTo(form.get(), QPoint(3, 3));
  QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {}, at);
  EXPECT_EQ(fake.opened, 2);
}

// The window holds its paints back to one per interval while the scan pumps per line, but each
// tick of a bar's marquee timer moves its block one pixel at once.
struct TMarqueeCase {
  const char* name;
  int page;
  TSegmentProgress& (TForm1::*bar)();
};

TEST_F(Form1Test, EveryMarqueeTickMovesTheBlock) {
  const TMarqueeCase cases[] = {{"up1", 1, &TForm1::up1}, {"ub2", 0, &TForm1::ub2}};
  for (const TMarqueeCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto form = Create();
    form->Controls().pc1->setCurrentIndex(c.page);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    TSegmentProgress& bar = (*form.*c.bar)();
    bar.SetVisible(true);
    bar.SetMode(pmMarquee);
    QTimer* timer = bar.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    timer->setInterval(3600 * 1000);  // the test sends the ticks itself
    const int start = bar.MarqueePos();
    const int ticks = 20;
    for (int k = 0; k < ticks; ++k) {
      QTimerEvent tick(timer->timerId());
      QCoreApplication::sendEvent(timer, &tick);
    }
    EXPECT_EQ(bar.MarqueePos(), start + ticks);
  }
}

}  // namespace
}  // namespace grendix
