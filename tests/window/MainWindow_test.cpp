/*
 * Drives TMainWindow against fakes: SetUp points the window's services at TFakeServices, a
 * temporary settings folder, a shell that opens nothing and a database loader whose result each
 * test sets through fields. Create builds a window from the shared state and services, counts its
 * end-process requests and stops its update timer. Because the loader and the last-scan reader
 * capture the fixture, a test changes databaseText, databaseProblem or scanDate before Create and
 * the new window sees them. Message boxes, opened logs, found folders and refused removals all go
 * through the fake, so the tests read back what the window asked for.
 */
#include "app/ScanFakes.h"

#include "controls/SegmentProgress.h"
#include "core/Branding.h"
#include "core/Errors.h"
#include "platform/ShellOpen.h"
#include "support/TempFolder.h"
#include "support/TestApplication.h"
#include "ui_MainWindow.h"
#include "update/qt/QtHandOver.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include <gtest/gtest.h>

namespace grendix {
namespace {

using namespace test;

// Each test gets a fresh fixture, so the fake's recorded boxes, answers and open counts start
// empty.
class MainWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }
  // The services hold pointers to fixture members and lambdas capturing this; they stay valid only
  // while the fixture lives, which outlasts every window a test creates.
  void SetUp() override {
    services.Scan = &fake.services;
    services.ReadScanDate = [this] { return scanDate; };
    update.HandOver = &TQtHandOver::Instance();
    update.Transports = NewCurlTransport;
    update.Boxes = fake.services.Boxes;
    update.Shell = &shell;
    update.SettingsFolder = [this] { return temp.Path() + "/"; };
    services.Update = &update;
    // Fakes a database read: it records the path it was given, fills the list from databaseText
    // and reports databaseProblem with the line count, so "c:\\a=;A;\r\n" gives one line.
    services.LoadDatabase = [this](const std::string& path, TTextList& lines) {
      loadedFrom = path;
      lines.SetText(databaseText);
      return TDatabaseLoad{path, databaseProblem, lines.Count()};
    };
  }
  // Each call makes a new window sharing the same state and services; the window loads the
  // database while it is being built, so loadedFrom and state are set by the time Create returns.
  std::unique_ptr<TMainWindow> Create() {
    auto form = std::make_unique<TMainWindow>(state, services);
    form->EndProcess = [this] { ++endRequests; };
    // The timer is already running once the constructor returns, so it must be stopped here,
    // before any event loop runs.
    form->UpdateTimer().stop();  // no update check in these tests
    return form;
  }

  TProcessState state;
  TFakeServices fake;
  TMainWindowServices services;
  TUpdateServices update;
  struct TNoShell : TShellOpen {
    void Open(const std::string&) override {}
  } shell;
  // "None" matches the last-scan text the window shows before it has read any date.
  std::string scanDate = "None", loadedFrom, databaseText, databaseProblem;
  int endRequests = 0;
  test::TTempFolder temp;
};

TEST_F(MainWindowTest, LaysOutTheWindowAsDesigned) {
  // A window built without Create shows that the update timer starts in the constructor.
  TMainWindow counting(state, services);
  EXPECT_TRUE(counting.UpdateTimer().isActive());  // UpdateTimer counts from the window's creation
  counting.UpdateTimer().stop();
  auto form = Create();
  Ui::TMainWindow& ui = form->Controls();
  EXPECT_EQ(form->size(), QSize(743, 539));
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8(ApplicationTitle));
  EXPECT_EQ(ui.StatusBar->text(), QString::fromUtf8(ApplicationTitle));
  // The design's three pages, then the targets and the quarantine.
  EXPECT_EQ(ui.Pages->count(), 5);
  EXPECT_EQ(ui.Pages->tabText(0), "Welcome!");
  EXPECT_EQ(ui.Pages->tabText(1), "Scan");
  EXPECT_EQ(ui.Pages->tabText(2), "About");
  EXPECT_EQ(ui.Pages->tabText(3), "Targets");
  EXPECT_EQ(ui.Pages->tabText(4), "Quarantine");
  EXPECT_FALSE(ui.UpdateFailure->isVisible());
  EXPECT_EQ(ui.Pages->currentIndex(), 0);
  // The pages start at y 89, right under the 743 x 89 banner, and take 425 of the 539 pixels of
  // height.
  EXPECT_EQ(ui.Pages->geometry(), QRect(0, 89, 743, 425));
  EXPECT_EQ(ui.BannerImage->pixmap().size(), QSize(743, 89));
  // The hidden pages' pictures and the icon come right after the first paint.
  EXPECT_TRUE(ui.ShieldImage->pixmap().isNull());
  form->show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !ui.ShieldImage->pixmap().isNull(); }));
  const qint64 shield = ui.ShieldImage->pixmap().cacheKey();
  form->repaint();
  QCoreApplication::processEvents();
  EXPECT_EQ(ui.ShieldImage->pixmap().cacheKey(), shield);  // once
  EXPECT_EQ(ui.AboutIcon->pixmap().size(), QSize(32, 32));
  EXPECT_FALSE(form->windowIcon().isNull());
  // Each label is as large as its text, on every page.
  for (QLabel* label : form->findChildren<QLabel*>()) {
    // Every other label, on shown and hidden pages alike, must be exactly its size hint.
    if (label == ui.BannerImage || label == ui.ShieldImage || label == ui.AboutIcon ||
        label == ui.StatusBar)
      continue;
    const QSize size = label->size(), hint = label->sizeHint();
    EXPECT_EQ(std::make_pair(size.width(), size.height()),
              std::make_pair(hint.width(), hint.height()))
        << label->objectName().toStdString();
  }
  EXPECT_EQ(ui.ScanButton->geometry(), QRect(-1, 8, 257, 65));
  EXPECT_FALSE(ui.CleanButton->isEnabled());
  EXPECT_EQ(ui.LastScanCaption->text(), "Letest Scan: ");
  EXPECT_EQ(ui.LastScanLink->text(), "None");
  EXPECT_EQ(ui.WelcomeText->toPlainText().split('\n').size(), 10);
  EXPECT_EQ(ui.TopAdwareText->toPlainText(), "Top Adware\n1.\n2.\n3.\n4.\n5.");
  EXPECT_EQ(ui.FoundList->headerItem()->text(0), "Object(s)");
  EXPECT_EQ(ui.FoundList->columnWidth(0), 200);
  EXPECT_EQ(form->ScanProgressBar().Max(), 100);
  EXPECT_EQ(form->UpdateProgressBar().Position(), 50);
  EXPECT_FALSE(form->UpdateProgressBar().IsVisible());
  EXPECT_EQ(form->UpdateTimer().interval(), 1000);
}

// Text from the server must appear literally: tags and image sources are never interpreted.
TEST_F(MainWindowTest, ShowsTextFromTheServerAsItStands) {
  auto form = Create();
  Ui::TMainWindow& ui = form->Controls();
  const std::string markup = "<i>9.9.2015</i><img src=\"/usr/share/pixmaps/x.png\">";
  form->SetDatabaseVersion(markup);
  EXPECT_EQ(ui.DatabaseVersion->text().toStdString(), markup);
  // Every label, whatever it is given, shows it as plain text.
  for (QLabel* label : form->findChildren<QLabel*>())
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
  form->SetTopAdware("<b>Top</b>\r\n1. <a href=\"x\">A</a>\r\n");
  // Only CRLF line ends become LF; the tags stay as written.
  EXPECT_EQ(ui.TopAdwareText->toPlainText().toStdString(), "<b>Top</b>\n1. <a href=\"x\">A</a>\n");
}

// Loading never shows a box; the Welcome page's database version says whether it was loaded,
// and a scan without signatures ends in an error box instead of a clean system.
TEST_F(MainWindowTest, LoadingIsSilentAndTheWelcomePageSaysWhatWasLoaded) {
  // Only a path is needed: the faked loader never opens the file.
  services.DatabasePath = temp / "tbdb.dat";
  databaseText = "c:\\a=;A;\r\n";
  auto loaded = Create();
  EXPECT_EQ(loadedFrom, services.DatabasePath);
  EXPECT_EQ(state.DatabaseLines.Count(), 1);
  // A loaded database shows BuildDate as its version on the Welcome page.
  EXPECT_EQ(loaded->Controls().DatabaseVersion->text().toStdString(), BuildDate);

  databaseText = "";
  databaseProblem = "it is damaged";
  auto damaged = Create();
  // With a problem and no lines the version reads "not loaded", and no box has appeared yet.
  EXPECT_EQ(damaged->Controls().DatabaseVersion->text().toStdString(), "not loaded");
  EXPECT_TRUE(fake.boxes.shown.empty());
  damaged->show();
  // The scan is what reports the problem: one box naming the path and the loader's reason, and a
  // saved log that does not call the system clean.
  QTest::mouseClick(damaged->Controls().ScanNowButton, Qt::LeftButton);
  ASSERT_EQ(fake.boxes.shown.size(), 1u);
  EXPECT_EQ(fake.boxes.shown[0],
            (TBox{"The signature database " + services.DatabasePath +
                      " could not be read: it is damaged. Reinstall the program.",
                  ApplicationTitle, 0x10}));
  ASSERT_EQ(fake.savedLogs.size(), 1u);
  EXPECT_EQ(fake.savedLogs[0].back().find("Your system is clean!"), std::string::npos);
}

// A loader that throws is not shown at start-up either; what it said reaches the scan.
TEST_F(MainWindowTest, ALoaderThatThrowsIsSilentToo) {
  const std::string path = temp.Write("tbdb.dat", "x");
  services.DatabasePath = path;
  // A throwing loader is caught by the window, which keeps the path and the exception's message in
  // state.Database for the scan to report.
  services.LoadDatabase = [](const std::string& p, TTextList&) -> TDatabaseLoad {
    throw EFOpenError(p);
  };
  Create();
  EXPECT_TRUE(fake.boxes.shown.empty());
  EXPECT_EQ(state.Database.File, path);
  EXPECT_EQ(state.Database.Problem, "Cannot open file " + path);
}

TEST_F(MainWindowTest, ShowsTheLastScanOnceShown) {
  scanDate = "3.9.2014 14:05:09";
  auto form = Create();
  form->show();
  // The last-scan date is read only after the window is shown, so the test waits for the label to
  // change.
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->Controls().LastScanLink->text() != "None"; }));
  EXPECT_EQ(form->Controls().LastScanLink->text(), "3.9.2014 14:05:09");
  QTest::mouseClick(form->Controls().LastScanLink, Qt::LeftButton);
  // A click on the link asks the fake to open something once.
  EXPECT_EQ(fake.opened, 1);
}

// The pointer moving over WIDGET, as the window system reports it.
void MoveOver(QWidget* widget) {
  // Sends the move straight to the widget at local point (2, 2) with no buttons held, without
  // moving the real cursor.
  QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

// Moving over a widget with no hint of its own, such as FoundCaption, keeps the previous hint;
// moving over the page itself restores the application title.
TEST_F(MainWindowTest, StatusHintsStayUntilReplaced) {
  auto form = Create();
  form->show();
  Ui::TMainWindow& ui = form->Controls();
  ui.Pages->setCurrentIndex(1);
  MoveOver(ui.ScanButton);
  EXPECT_EQ(ui.StatusBar->text(), "Scan you computer NOW!");
  MoveOver(ui.FoundCaption);  // no hint of its own
  EXPECT_EQ(ui.StatusBar->text(), "Scan you computer NOW!");
  MoveOver(ui.CleanButton);
  EXPECT_EQ(ui.StatusBar->text(), "Clean located threats");
  MoveOver(ui.FoundCount);
  EXPECT_EQ(ui.StatusBar->text(), "Object(s) found by scan process.");
  MoveOver(ui.ScanPage);
  EXPECT_EQ(ui.StatusBar->text(), QString::fromUtf8(ApplicationTitle));
}

TEST_F(MainWindowTest, ScanFromTheWelcomePageFillsTheListWithTickedYellowRows) {
  // Two signatures but only c:\b among the fake's folders, so the scan finds just the Beta row.
  databaseText = "c:\\a=;Alpha;\r\nc:\\b=;Beta;\r\n";
  services.DatabasePath = temp.Write("tbdb.dat", "x");
  fake.folders = {"c:\\b"};
  fake.boxes.answers = {IDNO};
  auto form = Create();
  form->show();
  Ui::TMainWindow& ui = form->Controls();
  QTest::mouseClick(ui.ScanNowButton, Qt::LeftButton);
  EXPECT_EQ(ui.Pages->currentIndex(), 1);
  // The Welcome page's Scan Now button switches to the Scan page before scanning.
  ASSERT_EQ(ui.FoundList->topLevelItemCount(), 1);
  QTreeWidgetItem* row = ui.FoundList->topLevelItem(0);
  EXPECT_EQ(row->text(0), "Beta");
  EXPECT_EQ(row->text(1), "c:\\b");
  EXPECT_EQ(row->checkState(0), Qt::Checked);
  EXPECT_EQ(ui.FoundCount->text(), "1");
  EXPECT_EQ(ui.CheckedCount->text(), "1");
  EXPECT_TRUE(ui.CleanButton->isEnabled());
  EXPECT_EQ(ui.ScanButton->text(), "Scan");
  EXPECT_EQ(fake.opened, 1);

  // Samples the viewport 150 pixels into the row at its vertical centre; a ticked row is drawn
  // pure yellow and an unticked one is not.
  auto rowColour = [&] {
    QImage shot = ui.FoundList->viewport()->grab().toImage();
    QRect r = ui.FoundList->visualItemRect(row);
    return shot.pixelColor(r.left() + 150, r.center().y());
  };
  EXPECT_EQ(rowColour(), QColor(255, 255, 0));
  row->setCheckState(0, Qt::Unchecked);
  EXPECT_NE(rowColour(), QColor(255, 255, 0));
}

// Unticking every row makes Clean unavailable; a row the clean left in place says why.
TEST_F(MainWindowTest, CleanFollowsTheTicksAndRowsLeftInPlaceSayWhy) {
  databaseText = "c:\\a=;Alpha;\r\nc:\\b=;Beta;\r\n";
  services.DatabasePath = temp.Write("tbdb.dat", "x");
  fake.folders = {"c:\\a", "c:\\b"};
  // The fake remover refuses c:\b, so Beta stays in the list after cleaning.
  fake.remover.refuse = {"c:\\b"};
  fake.boxes.answers = {IDNO};
  auto form = Create();
  form->show();
  Ui::TMainWindow& ui = form->Controls();
  QTest::mouseClick(ui.ScanButton, Qt::LeftButton);
  ASSERT_EQ(ui.FoundList->topLevelItemCount(), 2);
  EXPECT_TRUE(ui.CleanButton->isEnabled());
  // Clean stays enabled while at least one row is ticked, and turns off only when none is.
  ui.FoundList->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  EXPECT_TRUE(ui.CleanButton->isEnabled());
  ui.FoundList->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(ui.CleanButton->isEnabled());
  ui.FoundList->topLevelItem(1)->setCheckState(0, Qt::Checked);
  EXPECT_TRUE(ui.CleanButton->isEnabled());

  fake.boxes.answers = {IDYES};
  QTest::mouseClick(ui.CleanButton, Qt::LeftButton);
  // Row 0 stayed unticked and the remover refused row 1, so both rows remain and the summary box
  // counts none quarantined and one left in place.
  ASSERT_EQ(ui.FoundList->topLevelItemCount(), 2);  // Alpha was not ticked, Beta stayed
  QTreeWidgetItem* beta = ui.FoundList->topLevelItem(1);
  EXPECT_EQ(beta->text(1), "Left in place (protected folder): c:\\b");
  EXPECT_EQ(beta->toolTip(0), "Left in place (protected folder)");
  EXPECT_EQ(fake.boxes.shown.back().text, "0 object(s) quarantined, 1 object(s) left in place.");
  // Left in place again: the reason is not repeated.
  QTest::mouseClick(ui.CleanButton, Qt::LeftButton);
  EXPECT_EQ(beta->text(1), "Left in place (protected folder): c:\\b");
}

TEST_F(MainWindowTest, AFailedUpdateTheUserAskedForShowsOneLine) {
  auto form = Create();
  form->show();
  Ui::TMainWindow& ui = form->Controls();
  form->SetUpdateFailure("Could not reach the update server.");
  EXPECT_TRUE(ui.UpdateFailure->isVisible());
  EXPECT_EQ(ui.UpdateFailure->text(), "Could not reach the update server.");
  // The label is at least as wide as its size hint, so the whole line shows.
  EXPECT_GE(ui.UpdateFailure->width(), ui.UpdateFailure->sizeHint().width());
  form->SetUpdateFailure("");
  EXPECT_FALSE(ui.UpdateFailure->isVisible());
}

// The targets are listed when their page is first shown, with the program's target selected;
// selecting another makes it the next scan's, and a refused one leaves the selection as it was.
TEST_F(MainWindowTest, TargetsPageChoosesTheNextScansTarget) {
  // listed counts ListTargets calls; chosen records only the choices ChooseTarget accepted.
  int listed = 0;
  std::vector<TScanTargetChoice> chosen;
  services.Target = {stWine, "/p"};
  services.ListTargets = [&](const TScanTargetChoice& current) {
    ++listed;
    // Three entries plus the "This computer" row that comes first give four rows, and the current
    // target /p lands on row 2.
    return TargetEntries({{mkWindows, "/w", {"ann"}}, {mkWine, "/p", {}}, {mkWine, "/bad", {}}},
                         current);
  };
  services.ChooseTarget = [&](const TScanTargetChoice& choice) -> std::string {
    // A refused choice throws; the window shows the message with a full stop added and puts the
    // selection back on the previous row.
    if (choice.Path == "/bad") throw EGrendixError("not a Wine prefix: /bad");
    chosen.push_back(choice);
    // Choosing the host returns an empty text, and the status bar then falls back to the
    // application title.
    return choice.Kind == stHost ? "" : "Target: " + TargetChoiceText(choice);
  };
  auto form = Create();
  form->show();
  Ui::TMainWindow& ui = form->Controls();
  // Listing waits until the Targets page is shown for the first time.
  EXPECT_EQ(listed, 0);  // not at start-up
  ui.Pages->setCurrentWidget(ui.TargetsPage);
  EXPECT_EQ(listed, 1);
  ASSERT_EQ(ui.TargetList->topLevelItemCount(), 4);
  EXPECT_EQ(ui.TargetList->topLevelItem(0)->text(0), "This computer");
  EXPECT_EQ(ui.TargetList->topLevelItem(1)->text(2), "ann");
  // The program's own target is selected without calling ChooseTarget, so chosen is still empty.
  EXPECT_TRUE(ui.TargetList->topLevelItem(2)->isSelected());
  EXPECT_EQ(ui.ChosenTarget->text(), "Next scan: Wine prefix /p");
  EXPECT_TRUE(chosen.empty());

  ui.TargetList->setCurrentItem(ui.TargetList->topLevelItem(1));
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].Path, "/w");
  EXPECT_EQ(ui.ChosenTarget->text(), "Next scan: Windows installation /w");
  EXPECT_EQ(ui.StatusBar->text(), "Target: Windows installation /w");

  ui.TargetList->setCurrentItem(ui.TargetList->topLevelItem(3));
  EXPECT_EQ(chosen.size(), 1u);
  EXPECT_TRUE(ui.TargetList->topLevelItem(1)->isSelected());
  EXPECT_FALSE(ui.TargetList->topLevelItem(3)->isSelected());
  ASSERT_FALSE(fake.boxes.shown.empty());
  EXPECT_EQ(fake.boxes.shown.back().text, "not a Wine prefix: /bad.");

  ui.TargetList->setCurrentItem(ui.TargetList->topLevelItem(0));
  EXPECT_EQ(ui.StatusBar->text(), QString::fromUtf8(ApplicationTitle));
  // Refresh lists again and selects the row of the last accepted choice, here the host.
  QTest::mouseClick(ui.RefreshTargetsButton, Qt::LeftButton);
  EXPECT_EQ(listed, 2);
  EXPECT_TRUE(ui.TargetList->topLevelItem(0)->isSelected());
}

// The quarantine is listed each time its page is shown; Restore and Delete act on the selection.
TEST_F(MainWindowTest, QuarantinePageListsAndActsOnTheSelection) {
  // Three records of 2048 bytes each, which the page shows as "2.0 KiB".
  std::vector<TQuarantineRecord> held(3);
  for (size_t i = 0; i < held.size(); ++i) {
    held[i].Id = "id" + std::to_string(i);
    held[i].DisplayName = "Object " + std::to_string(i);
    held[i].Path = "/home/ann/.config/o" + std::to_string(i);
    held[i].Size = 2048;
  }
  std::vector<std::string> restored;
  TQuarantineServices quarantine;
  quarantine.List = [&] { return held; };
  quarantine.Restore = [&](const std::string& id) {
    restored.push_back(id);
    return std::vector<TQuarantineRecord>{};
  };
  // A fixed date text keeps the column independent of the local time zone.
  quarantine.DateTimeText = [](std::time_t) { return std::string("1/1/70 0:00:00"); };
  quarantine.Boxes = fake.services.Boxes;
  services.Quarantine = &quarantine;
  auto form = Create();
  form->show();
  Ui::TMainWindow& ui = form->Controls();
  ui.Pages->setCurrentWidget(ui.QuarantinePage);
  ASSERT_EQ(ui.QuarantineList->topLevelItemCount(), 3);
  QTreeWidgetItem* first = ui.QuarantineList->topLevelItem(0);
  EXPECT_EQ(first->text(0), "Object 0");
  EXPECT_EQ(first->text(1), "/home/ann/.config/o0");
  EXPECT_EQ(first->text(2), "1/1/70 0:00:00");
  EXPECT_EQ(first->text(3), "2.0 KiB");
  EXPECT_EQ(first->text(4), "quarantined");
  EXPECT_EQ(ui.QuarantineCount->text(), "3 object(s) in the quarantine");
  // Restore and Delete stay off until a row is selected.
  EXPECT_FALSE(ui.RestoreButton->isEnabled());
  EXPECT_FALSE(ui.DeleteButton->isEnabled());

  ui.QuarantineList->topLevelItem(0)->setSelected(true);
  ui.QuarantineList->topLevelItem(2)->setSelected(true);
  EXPECT_TRUE(ui.RestoreButton->isEnabled());
  EXPECT_TRUE(ui.DeleteButton->isEnabled());
  QTest::mouseClick(ui.RestoreButton, Qt::LeftButton);
  // Restore is called once per selected record, in list order: id0 then id2.
  EXPECT_EQ(restored, (std::vector<std::string>{"id0", "id2"}));

  // The list is read again on every showing: leaving the page and coming back shows only two
  // records.
  held.pop_back();
  ui.Pages->setCurrentIndex(0);
  ui.Pages->setCurrentWidget(ui.QuarantinePage);
  EXPECT_EQ(ui.QuarantineList->topLevelItemCount(), 2);
}

TEST_F(MainWindowTest, ClosingEndsTheProcess) {
  auto form = Create();
  form->show();
  form->close();
  EXPECT_EQ(endRequests, 1);
}

// What the scan and the last-scan record set is drawn whole: each label is as wide as its text.
struct TLabelCase {
  const char* name;
  std::function<void(TMainWindow&)> set;
  // A pointer to a member of Ui::TMainWindow, so each case picks its label out of whichever window
  // Controls returns.
  QLabel* Ui::TMainWindow::*label;
  QString text;
};

TEST_F(MainWindowTest, LabelsShowTheirWholeText) {
  const TLabelCase cases[] = {
      {"checked count", [](TMainWindow& f) { f.SetCheckedCount(212); },
       &Ui::TMainWindow::CheckedCount, "212"},
      {"found count", [](TMainWindow& f) { f.SetFoundCount(10345); }, &Ui::TMainWindow::FoundCount,
       "10345"},
      {"status", [](TMainWindow& f) { f.SetStatus("Initializing..."); },
       &Ui::TMainWindow::StatusLabel, "Initializing..."},
      {"last scan", [](TMainWindow& f) { f.SetLastScan("12/31/26 11:59:59 PM"); },
       &Ui::TMainWindow::LastScanLink, "12/31/26 11:59:59 PM"},
  };
  auto form = Create();
  for (const TLabelCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(*form);
    // Applies the member pointer to this window's controls.
    QLabel* label = form->Controls().*c.label;
    EXPECT_EQ(label->text(), c.text);
    // At least as wide as the text's advance in the label's own font, and at least one line high.
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(c.text));
    EXPECT_GE(label->height(), label->fontMetrics().height());
  }
}

// While a command pumps, found rows and the found count wait for the next pump, but the list
// already answers for them: a row found a moment ago can be read, unticked or deleted.
TEST_F(MainWindowTest, FoundRowsWaitForThePumpButCountAtOnce) {
  // Until the first ProcessMessages rows go straight into the list; after it, added rows wait for
  // a pump, while count, tick state and delete already act on them.
  auto form = Create();
  Ui::TMainWindow& ui = form->Controls();
  auto captions = [&] {
    QStringList shown;
    for (int row = 0; row < ui.FoundList->topLevelItemCount(); ++row)
      shown << ui.FoundList->topLevelItem(row)->text(0);
    return shown;
  };
  form->FoundListAdd("Alpha", "c:\\a");  // not pumping: straight into the list
  form->ProcessMessages();               // a command pumps from here on
  for (const char* name : {"Beta", "Gamma", "Delta"}) form->FoundListAdd(name, "c:\\x");
  form->SetFoundCount(4);
  EXPECT_EQ(form->FoundListCount(), 4);
  EXPECT_TRUE(form->FoundListChecked(3));

  // Deleting index 2 removes Gamma before it was ever shown; afterwards the list widget already
  // holds Alpha, Beta and Delta.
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
  // Waits up to five seconds for the found count label to show 4.
  pump(5000, [&] { return ui.FoundCount->text() != "4"; });
  EXPECT_EQ(ui.FoundCount->text(), "4");
  EXPECT_EQ(captions(), QStringList({"Alpha", "Beta", "Delta", "Epsilon"}));

  // A leftover's row goes in right after its object's, ticked, while rows still wait too.
  form->FoundListAdd("Eta", "c:\\h");
  // The inserted row appears at once, with Eta before it already in the list, and is ticked like
  // an added row.
  form->FoundListInsert(1, "Alpha", "Run value A of ann: c:\\a\\a.exe");
  EXPECT_EQ(captions(), QStringList({"Alpha", "Alpha", "Beta", "Delta", "Epsilon", "Eta"}));
  EXPECT_EQ(ui.FoundList->topLevelItem(1)->text(1), "Run value A of ann: c:\\a\\a.exe");
  EXPECT_TRUE(form->FoundListChecked(1));

  form->FoundListAdd("Zeta", "c:\\z");
  // Clearing drops the waiting Zeta as well: 50 milliseconds of pumping bring no row back.
  form->FoundListClear();
  EXPECT_EQ(form->FoundListCount(), 0);
  pump(50, [] { return true; });
  EXPECT_EQ(ui.FoundList->topLevelItemCount(), 0);
}

// LastScanLink opens the log on a click: a left-button press and a release both over it.
struct TLinkCase {
  const char* name;
  // Offsets of (-40, 3) lie left of the link, so that press or release misses it.
  QPoint press, release;  // relative to LastScanLink
  Qt::MouseButton button;
  int opened;
};

TEST_F(MainWindowTest, LastScanLinkOpensTheLogOnlyOnAClick) {
  const TLinkCase cases[] = {
      {"press and release over it", {3, 3}, {4, 4}, Qt::LeftButton, 1},
      {"released elsewhere", {3, 3}, {-40, 3}, Qt::LeftButton, 0},
      {"pressed elsewhere", {-40, 3}, {3, 3}, Qt::LeftButton, 0},
      {"right button", {3, 3}, {3, 3}, Qt::RightButton, 0},
  };
  for (const TLinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    fake.opened = 0;
    // A fresh window for each case, so no press is left over from the one before.
    auto form = Create();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QLabel* link = form->Controls().LastScanLink;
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
  const QPoint at = form->Controls().LastScanLink->mapTo(form.get(), QPoint(3, 3));
  // A double click delivers press, release, double click and release, and the link opens the log
  // twice.
  QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {}, at);
  EXPECT_EQ(fake.opened, 2);
}

// The window holds its paints back to one per interval while the scan pumps per line, but each
// tick of a bar's marquee timer moves its block one pixel at once.
struct TMarqueeCase {
  const char* name;
  int page;
  // A pointer to the window's accessor for one of its two bars.
  TSegmentProgress& (TMainWindow::*bar)();
};

TEST_F(MainWindowTest, EveryMarqueeTickMovesTheBlock) {
  const TMarqueeCase cases[] = {{"ScanProgressBar", 1, &TMainWindow::ScanProgressBar},
                                {"UpdateProgressBar", 0, &TMainWindow::UpdateProgressBar}};
  for (const TMarqueeCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto form = Create();
    // Shows the page that holds the bar: page 1 for the scan bar, page 0 for the update bar.
    form->Controls().Pages->setCurrentIndex(c.page);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    TSegmentProgress& bar = (*form.*c.bar)();
    bar.SetVisible(true);
    bar.SetMode(pmMarquee);
    QTimer* timer = bar.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    // An hour's interval keeps the real timer from firing during the test.
    timer->setInterval(3600 * 1000);  // the test sends the ticks itself
    const int start = bar.MarqueePos();
    const int ticks = 20;
    for (int k = 0; k < ticks; ++k) {
      // A timer event carrying the QTimer's own id makes it fire at once, as one real tick would.
      QTimerEvent tick(timer->timerId());
      QCoreApplication::sendEvent(timer, &tick);
    }
    // Each tick moves the block one pixel, so 20 ticks move it 20, with no paint held back.
    EXPECT_EQ(bar.MarqueePos(), start + ticks);
  }
}

}  // namespace
}  // namespace grendix
