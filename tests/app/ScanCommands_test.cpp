/*
 * Runs TScanCommands against a fake view and fake services whose clock always reads the same time.
 * StartOrAbortScan reads the database lines in TProcessState and pumps the view once per line; a
 * second press asks whether to abort. The scan ends with a box, saves and opens the log and writes
 * the scan date. ConfirmAndClean asks before removing ticked rows, and TicksChanged keeps Clean in
 * step with the ticks. The list rows, the FoundObjects records and the session's objects must stay
 * one list, and any failing service must leave the window idle.
 */
#include "ScanFakes.h"

#include "core/Branding.h"

#include <gtest/gtest.h>

namespace grendix {
namespace {

using namespace test;
using Lines = std::vector<std::string>;

const std::string Title = ApplicationTitle;
// The abort question carries a short literal title rather than ApplicationTitle; throughout,
// questions use style 0x24, notices 0x40 and the database error 0x10.
const TBox AbortQuestion{"Do you wish to end current scan process?", "Grendix", 0x24};
const TBox Aborted{"Scan Process Aborted!", Title, 0x40};
const TBox Clean{"Your system is clean!", Title, 0x40};
const TBox ClickClean{"Click on Clean button to remove located object(s)!", Title, 0x40};
// The path and the problem are those put in state.Database, and the same text also ends the log.
const std::string Unreadable =
    "The signature database /opt/grendix/tbdb.dat could not be read: it is damaged. Reinstall "
    "the program.";
const TBox UnreadableBox{Unreadable, Title, 0x10};
// The offer, like the found-count log line, has two blanks before "object(s)".
TBox CleanOffer(int n) {
  return {"You have " + std::to_string(n) +
              "  object(s) located on your computer, do you wish to clean them now?",
          Title, 0x24};
}

// The five lines every log starts with: the title line, the generation time, two blank lines and
// the start line, all at the fake's fixed time.
const Lines Header = {"Kestrune Grendix 2015 (27.8.2014) log.",
                      "Generated at: 3.9.2014 on 14:05:09", "", "",
                      "14:05:09: Scanning please wait..."};
Lines WithHeader(Lines tail) {
  Lines all = Header;
  all.insert(all.end(), tail.begin(), tail.end());
  return all;
}

// One row of the table: the input lines, the folders the fake reports as existing, the scripted
// answers and when to press Scan again, then everything the window, the log and the state must
// show at the end.
struct Scenario {
  std::string name;
  Lines database;
  std::string databaseProblem;  // what the start-up's load found wrong with the database
  std::set<std::string> folders;
  std::deque<int> answers;  // abort question (if any) first, then the end-of-scan question
  int abortAtPump = -1;     // -1: never press Scan during the scan
  std::vector<TBox> boxes;
  Lines log;  // the log as saved; empty with saved == false
  bool saved = true;
  // Whether the fake's OpenLog ran.
  bool opened = true;
  // Scans that complete keep "Scanning...", aborted ones show "Done", and a clean run from the
  // scan shows "Done...".
  std::string status;
  bool cleanEnabled = false;
  int foundCount = 0;
  int rowsLeft = 0;
  // The bar at the end: a complete scan stops at the last line's index (3 of 4 for Db), an aborted
  // one at its maximum (4 of 4), and a clean at one step per removed object (2 of 2). With no
  // lines the bar stays at 0 of 100.
  int position = 0, max = 100;
};

class ScanScenario : public testing::TestWithParam<Scenario> {};

TEST_P(ScanScenario, RunsTheCommandEndToEnd) {
  const Scenario& sc = GetParam();
  TProcessState state;
  for (const std::string& line : sc.database) state.DatabaseLines.Add(line);
  // The database record names the file, the load's problem (empty when there was none) and how
  // many lines were read.
  state.Database = {"/opt/grendix/tbdb.dat", sc.databaseProblem, state.DatabaseLines.Count()};
  TFakeView view;
  TFakeServices fake;
  fake.folders = sc.folders;
  fake.boxes.answers = sc.answers;
  TScanCommands commands(state, view, fake.services);
  std::vector<std::string> statusBarAtBoxes;
  // The status bar is sampled as each box opens, for the checks after the run.
  fake.boxes.onShow = [&](const TBox&) { statusBarAtBoxes.push_back(view.statusBar); };
  // The view calls onPump with the index of the line being examined; pressing Scan there raises
  // the abort question.
  view.onPump = [&](int index) {
    if (index == sc.abortAtPump) commands.StartOrAbortScan();
  };

  commands.StartOrAbortScan();

  EXPECT_EQ(fake.boxes.shown, sc.boxes);
  // Every scripted answer must have been asked for.
  EXPECT_TRUE(fake.boxes.answers.empty());
  ASSERT_EQ(fake.savedLogs.size(), sc.saved ? 1u : 0u);
  if (sc.saved) {
    EXPECT_EQ(fake.savedLogs[0], sc.log);
  }
  EXPECT_EQ(fake.opened, sc.opened ? 1 : 0);
  // In every scenario, aborted or not, the scan date is written and shown once.
  EXPECT_EQ(fake.scanDates, Lines{"3.9.2014 14:05:09"});
  EXPECT_EQ(view.lastScan, "3.9.2014 14:05:09");
  EXPECT_EQ(view.status, sc.status);
  EXPECT_EQ(view.cleanEnabled, sc.cleanEnabled);
  EXPECT_EQ(view.scanButton, "Scan");
  EXPECT_EQ(view.statusBar, Title);
  // The ending's boxes no longer show a folder being scanned; the abort question may, and the
  // clean's notice comes after the clean's "Done..".
  for (size_t box = 0; box < statusBarAtBoxes.size(); ++box) {
    const std::string& text = fake.boxes.shown[box].text;
    if (text.ends_with("left in place.")) {
      EXPECT_EQ(statusBarAtBoxes[box], "Done..");
    } else if (!(fake.boxes.shown[box] == AbortQuestion)) {
      EXPECT_EQ(statusBarAtBoxes[box], Title);
    }
  }
  // Every scenario ends on page 1 of the view.
  EXPECT_EQ(view.page, 1);
  EXPECT_FALSE(state.ScanRunning);
  EXPECT_FALSE(view.marquee);
  EXPECT_EQ(state.FoundCount, sc.foundCount);
  EXPECT_EQ(view.foundCount, sc.foundCount);
  // Rows and records must agree in count, because they describe the same objects.
  EXPECT_EQ(view.FoundListCount(), sc.rowsLeft);
  EXPECT_EQ(state.FoundObjects.Count(), sc.rowsLeft);
  EXPECT_EQ(view.position, sc.position);
  EXPECT_EQ(view.max, sc.max);
}

// Four lines whose folders exist only when a scenario lists them.
const Lines Db = {"c:\\a=;Alpha;", "c:\\b=;Beta;", "c:\\c=;Gamma;", "c:\\d=;Delta;"};
const Lines NothingFoundEnd = {"14:05:09: 0  object(s) found on your computer!",
                               "14:05:09: Your system is clean!"};

// The database error box follows any abort notice and comes before the clean offer. An abort logs
// the found count only when something was found, then the abort line. An abort with finds ends
// with the reminder to click Clean instead of the offer. One with no finds adds the clean-system
// box, unless the database was unreadable, when the error box takes its place. IDNO to the abort
// question lets the scan run on, so a second answer is needed for the offer.
INSTANTIATE_TEST_SUITE_P(
    Table, ScanScenario,
    testing::Values(
        // Without signatures the scan cannot tell a clean system: an error instead, also in the
        // log, whether the file was missing, damaged or held no lines.
        Scenario{.name = "NoDatabaseLines",
                 .boxes = {{"The signature database /opt/grendix/tbdb.dat could not be read: it "
                            "holds no signatures. Reinstall the program.",
                            Title, 0x10}},
                 .log = WithHeader({"14:05:09: 0  object(s) found on your computer!",
                                    "14:05:09: The signature database /opt/grendix/tbdb.dat "
                                    "could not be read: it holds no signatures. Reinstall the "
                                    "program."}),
                 .status = "Scanning..."},
        Scenario{.name = "DatabaseDamaged",
                 .database = {"\x9c garbage=", "rest"},
                 .databaseProblem = "it is damaged",
                 .boxes = {UnreadableBox},
                 .log = WithHeader({"14:05:09: 0  object(s) found on your computer!",
                                    "14:05:09: " + Unreadable}),
                 .status = "Scanning...",
                 .position = 1,
                 .max = 2},
        // What the lines that were read found is real: the user hears of both.
        Scenario{.name = "DatabaseDamagedFindsSome",
                 .database = Db,
                 .databaseProblem = "it is damaged",
                 .folders = {"c:\\b"},
                 .answers = {IDNO},
                 .boxes = {UnreadableBox, CleanOffer(1)},
                 .log = WithHeader({"14:05:09: Object found -> c:\\b",
                                    "14:05:09: 1  object(s) found on your computer!",
                                    "14:05:09: " + Unreadable}),
                 .status = "Scanning...",
                 .cleanEnabled = true,
                 .foundCount = 1,
                 .rowsLeft = 1,
                 .position = 3,
                 .max = 4},
        Scenario{.name = "AbortedWithoutDatabase",
                 .database = {"c:\\a=;Alpha;"},
                 .databaseProblem = "it is damaged",
                 .answers = {IDYES},
                 .abortAtPump = 0,
                 .boxes = {AbortQuestion, Aborted, UnreadableBox},
                 .log = WithHeader({"14:05:09: Scan Process Aborted!", "14:05:09: " + Unreadable}),
                 .status = "Done",
                 .position = 1,
                 .max = 1},
        Scenario{.name = "CompleteNothingFound",
                 .database = Db,
                 .boxes = {Clean},
                 .log = WithHeader(NothingFoundEnd),
                 .status = "Scanning...",
                 .position = 3,
                 .max = 4},
        Scenario{
            .name = "CompleteFoundDeclined",
            .database = Db,
            .folders = {"c:\\b", "c:\\d"},
            .answers = {IDNO},
            .boxes = {CleanOffer(2)},
            .log = WithHeader({"14:05:09: Object found -> c:\\b", "14:05:09: Object found -> c:\\d",
                               "14:05:09: 2  object(s) found on your computer!"}),
            .status = "Scanning...",
            .cleanEnabled = true,
            .foundCount = 2,
            .rowsLeft = 2,
            .position = 3,
            .max = 4},
        // Yes: clean runs from the scan, which then neither saves nor opens its log; the clean
        // step saves it with its own lines instead, and says what it did. With every row gone
        // Clean is unavailable.
        Scenario{
            .name = "CompleteFoundCleaned",
            .database = Db,
            .folders = {"c:\\b", "c:\\d"},
            .answers = {IDYES},
            .boxes = {CleanOffer(2),
                      {"2 object(s) quarantined, 0 object(s) left in place.", Title, 0x40}},
            .log = WithHeader({"14:05:09: Object found -> c:\\b", "14:05:09: Object found -> c:\\d",
                               "14:05:09: 2  object(s) found on your computer!",
                               "Object removed -> c:\\b", "Object removed -> c:\\d"}),
            .opened = false,
            .status = "Done...",
            .cleanEnabled = false,
            .foundCount = 2,
            .position = 2,
            .max = 2},
        // The abort is confirmed while line 1 is examined: line 1 still counts, line 2 does not.
        Scenario{.name = "AbortConfirmedWithFinds",
                 .database = Db,
                 .folders = {"c:\\b", "c:\\c"},
                 .answers = {IDYES},
                 .abortAtPump = 1,
                 .boxes = {AbortQuestion, Aborted, ClickClean},
                 .log = WithHeader({"14:05:09: Object found -> c:\\b",
                                    "14:05:09: 1  object(s) found on your computer!",
                                    "14:05:09: Scan Process Aborted!"}),
                 .status = "Done",
                 .cleanEnabled = true,
                 .foundCount = 1,
                 .rowsLeft = 1,
                 .position = 4,
                 .max = 4},
        Scenario{.name = "AbortConfirmedNothingFound",
                 .database = Db,
                 .folders = {"c:\\c"},
                 .answers = {IDYES},
                 .abortAtPump = 0,
                 .boxes = {AbortQuestion, Aborted, Clean},
                 .log = WithHeader({"14:05:09: Scan Process Aborted!",
                                    "14:05:09: Your system is clean!"}),
                 .status = "Done",
                 .position = 4,
                 .max = 4},
        Scenario{.name = "AbortOnLastLine",
                 .database = Db,
                 .folders = {"c:\\d"},
                 .answers = {IDYES},
                 .abortAtPump = 3,
                 .boxes = {AbortQuestion, Aborted, ClickClean},
                 .log = WithHeader({"14:05:09: Object found -> c:\\d",
                                    "14:05:09: 1  object(s) found on your computer!",
                                    "14:05:09: Scan Process Aborted!"}),
                 .status = "Done",
                 .cleanEnabled = true,
                 .foundCount = 1,
                 .rowsLeft = 1,
                 .position = 4,
                 .max = 4},
        Scenario{.name = "AbortDeclined",
                 .database = Db,
                 .folders = {"c:\\c"},
                 .answers = {IDNO, IDNO},
                 .abortAtPump = 1,
                 .boxes = {AbortQuestion, CleanOffer(1)},
                 .log = WithHeader({"14:05:09: Object found -> c:\\c",
                                    "14:05:09: 1  object(s) found on your computer!"}),
                 .status = "Scanning...",
                 .cleanEnabled = true,
                 .foundCount = 1,
                 .rowsLeft = 1,
                 .position = 3,
                 .max = 4},
        // The same folder named twice is two objects; a line without "=" or name is harmless.
        Scenario{
            .name = "DuplicatesAndOddLines",
            .database = {"c:\\a=;A;", "no equals sign", "c:\\a=;A again;", "c:\\b=x"},
            .folders = {"c:\\a", "c:\\b"},
            .answers = {IDNO},
            .boxes = {CleanOffer(3)},
            .log = WithHeader({"14:05:09: Object found -> c:\\a", "14:05:09: Object found -> c:\\a",
                               "14:05:09: Object found -> c:\\b",
                               "14:05:09: 3  object(s) found on your computer!"}),
            .status = "Scanning...",
            .cleanEnabled = true,
            .foundCount = 3,
            .rowsLeft = 3,
            .position = 3,
            .max = 4}),
    [](const testing::TestParamInfo<Scenario>& info) { return info.param.name; });

// Each record is the expanded path, then the name between the first two semicolons after "=", then
// ";": "tail" is dropped, and a line with one semicolon gives an empty name.
TEST(ScanCommands, RowsAndRecordsDescribeTheSameObjects) {
  TProcessState state;
  // A value put in by the expansion may hold ";"; the record still ends in path;name;.
  state.DatabaseLines.Add("c:\\semi=;Semi Colon Folder;tail");
  // An empty name between the two semicolons.
  state.DatabaseLines.Add("c:\\z=;;");
  state.DatabaseLines.Add("c:\\w=;Unclosed");
  TFakeView view;
  TFakeServices fake;
  // Only the first template expands, into a path holding a semicolon; the others stay as written.
  fake.expand = [](const std::string& t) { return t == "c:\\semi" ? "c:\\x;y" : t; };
  fake.folders = {"c:\\x;y", "c:\\z", "c:\\w"};
  fake.boxes.answers = {IDNO};
  // A temporary TScanCommands is enough here, as the checks read only the state and the view.
  TScanCommands(state, view, fake.services).StartOrAbortScan();
  ASSERT_EQ(view.rows.size(), 3u);
  EXPECT_EQ(view.rows[1].caption, "");
  EXPECT_EQ(view.rows[2].caption, "");  // fewer than two ";" gives an empty display name
  EXPECT_EQ(state.FoundObjects.Lines(),
            (Lines{"c:\\x;y;Semi Colon Folder;", "c:\\z;;", "c:\\w;;"}));
  EXPECT_EQ(view.checkedCount, 2);
}

// A second scan first empties the list and the count and disables Clean. Its log starts again: 5
// header lines, one found line and the count make 7, rather than being added to the first scan's
// 7.
TEST(ScanCommands, SecondScanStartsFromNothing) {
  TProcessState state;
  state.DatabaseLines.Add("c:\\a=;A;");
  TFakeView view;
  TFakeServices fake;
  fake.folders = {"c:\\a"};
  fake.boxes.answers = {IDNO, IDNO};
  TScanCommands commands(state, view, fake.services);
  commands.StartOrAbortScan();
  EXPECT_TRUE(view.cleanEnabled);
  bool disabledDuringSecond = false;
  // Sampled on every pump; the scan has one line, so this holds the state at its only pump.
  view.onPump = [&](int) {
    disabledDuringSecond = !view.cleanEnabled && view.rows.empty() && view.foundCount == 0;
  };
  commands.StartOrAbortScan();
  EXPECT_TRUE(disabledDuringSecond);
  EXPECT_EQ(view.rows.size(), 1u);
  EXPECT_EQ(state.ScanLog.Count(), 7);
}

TEST(ScanCommands, CleanRemovesTickedRowsAndLogsEachObject) {
  TProcessState state;
  for (const char* l : {"c:\\a=;A;", "c:\\b=;B;", "c:\\c=;C;"}) state.DatabaseLines.Add(l);
  TFakeView view;
  TFakeServices fake;
  fake.folders = {"c:\\a", "c:\\b", "c:\\c"};
  // IDNO declines the offer at the end of the scan; IDYES answers the clean's own question.
  fake.boxes.answers = {IDNO, IDYES};
  // The fake refuses c:\c, giving "protected folder" as its reason.
  fake.remover.refuse = {"c:\\c"};
  TScanCommands commands(state, view, fake.services);
  commands.StartOrAbortScan();
  view.rows[1].checked = false;  // the user unticks B before cleaning
  commands.ConfirmAndClean();

  EXPECT_EQ(fake.remover.removed, Lines{"c:\\a"});
  ASSERT_EQ(view.rows.size(), 2u);
  EXPECT_EQ(view.rows[0].caption, "B");
  EXPECT_EQ(view.rows[1].caption, "C");
  EXPECT_EQ(state.FoundObjects.Lines(), (Lines{"c:\\b;B;", "c:\\c;C;"}));
  // One log is saved by the scan, another by the clean with its lines at the end.
  ASSERT_EQ(fake.savedLogs.size(), 2u);
  Lines tail(fake.savedLogs[1].end() - 2, fake.savedLogs[1].end());
  EXPECT_EQ(tail,
            (Lines{"Object removed -> c:\\a", "Object not removed -> c:\\c (protected folder)"}));
  EXPECT_EQ(view.rows[0].leftInPlace, "");  // not ticked: not touched
  EXPECT_EQ(view.rows[1].leftInPlace, "protected folder");
  EXPECT_EQ(view.statusBar, "Done..");
  EXPECT_EQ(view.status, "Done...");
  // The bar's range counts all three rows, not the two ticked ones.
  EXPECT_EQ(view.position, 3);
  EXPECT_EQ(view.max, 3);
  ASSERT_GE(fake.boxes.shown.size(), 2u);
  // The clean's question comes just before its notice.
  EXPECT_EQ(fake.boxes.shown[fake.boxes.shown.size() - 2].text,
            "Do you wish to clean located threats?");
  EXPECT_EQ(fake.boxes.shown.back(),
            (TBox{"1 object(s) quarantined, 1 object(s) left in place.", Title, 0x40}));
  EXPECT_TRUE(view.cleanEnabled);  // C stays ticked
}

// Clean is available only while a row is ticked, and without one it asks nothing.
TEST(ScanCommands, CleanFollowsTheTicks) {
  TProcessState state;
  for (const char* l : {"c:\\a=;A;", "c:\\b=;B;"}) state.DatabaseLines.Add(l);
  TFakeView view;
  TFakeServices fake;
  fake.folders = {"c:\\a", "c:\\b"};
  fake.boxes.answers = {IDNO};
  TScanCommands commands(state, view, fake.services);
  EXPECT_FALSE(view.cleanEnabled);
  commands.ConfirmAndClean();  // an empty list: no question
  EXPECT_TRUE(fake.boxes.shown.empty());

  commands.StartOrAbortScan();
  EXPECT_TRUE(view.cleanEnabled);
  view.rows[0].checked = false;
  commands.TicksChanged();
  EXPECT_TRUE(view.cleanEnabled);
  view.rows[1].checked = false;
  commands.TicksChanged();
  EXPECT_FALSE(view.cleanEnabled);
  const size_t boxes = fake.boxes.shown.size();
  commands.ConfirmAndClean();  // nothing ticked: no question
  EXPECT_EQ(fake.boxes.shown.size(), boxes);
  EXPECT_TRUE(fake.remover.removed.empty());
  view.rows[1].checked = true;
  commands.TicksChanged();
  EXPECT_TRUE(view.cleanEnabled);

  // While a scan runs, ticks do not make Clean available.
  view.onPump = [&](int) {
    commands.TicksChanged();
    EXPECT_FALSE(view.cleanEnabled);
  };
  // With no folders the third scan finds nothing, so it ends with an empty list.
  fake.folders.clear();
  commands.StartOrAbortScan();
  EXPECT_FALSE(view.cleanEnabled);  // nothing found: an empty list
}

// A leftover found after every folder still takes the row right after its object's, so that
// row k of the list, record k and the session's object k stay one object through the clean.
TEST(ScanCommands, ALeftoverRowGoesRightAfterItsObjectsRow) {
  // A kind of one step that reports a single leftover owned by c:\a's folder; the session runs it
  // after both folder lines.
  struct TOneLeftover : TObjectKind {
    int StepCount() const override { return 1; }
    void Examine(int, TFoundSink& sink) override {
      TFoundObject leftover;
      leftover.Kind = "leftover";
      leftover.Name = "A";
      leftover.Location = "Run value A of ann: c:\\a\\a.exe";
      leftover.Owner = "c:\\a";
      sink.Found(std::move(leftover));
    }
  };
  TProcessState state;
  for (const char* l : {"c:\\a=;A;", "c:\\b=;B;"}) state.DatabaseLines.Add(l);
  TFakeView view;
  TFakeServices fake;
  fake.folders = {"c:\\a", "c:\\b"};
  // The services build the leftovers kind from the machine of each scan; here it is the one-step
  // kind.
  fake.services.Leftovers = [](TMachine&) -> std::unique_ptr<TObjectKind> {
    return std::make_unique<TOneLeftover>();
  };
  // IDNO declines the offer after the scan; IDYES answers the clean's question later.
  fake.boxes.answers = {IDNO, IDYES};
  TScanCommands commands(state, view, fake.services);
  commands.StartOrAbortScan();
  // A leftover's record is its location and name, each followed by ";", like a folder's.
  const Lines records = {"c:\\a;A;", "Run value A of ann: c:\\a\\a.exe;A;", "c:\\b;B;"};
  EXPECT_EQ(state.FoundObjects.Lines(), records);
  ASSERT_EQ(view.rows.size(), 3u);
  for (size_t row = 0; row < 3; ++row)
    EXPECT_EQ(view.rows[row].location, commands.Session()->Objects()[row].Location) << row;
  EXPECT_EQ(view.rows[1].location, "Run value A of ann: c:\\a\\a.exe");
  EXPECT_EQ(view.foundCount, 3);
  EXPECT_EQ(view.max, 3);  // two lines and the leftovers' one step

  // The fake remover takes folders only: the leftover's row stays, with B's after it.
  view.rows[2].checked = false;
  commands.ConfirmAndClean();
  EXPECT_EQ(fake.remover.removed, Lines{"c:\\a"});
  EXPECT_EQ(state.FoundObjects.Lines(), (Lines{records[1], records[2]}));
  ASSERT_EQ(view.rows.size(), 2u);
  // The remaining row's location is its record without the trailing ";A;", three characters.
  EXPECT_EQ(view.rows[0].location, records[1].substr(0, records[1].size() - 3));
}

// Rows and records are filled by hand, without a scan; declining leaves them and the status as
// they were.
TEST(ScanCommands, CleanDeclinedChangesNothing) {
  TProcessState state;
  TFakeView view;
  TFakeServices fake;
  fake.boxes.answers = {IDNO};
  view.FoundListAdd("A", "c:\\a");
  state.FoundObjects.Add("c:\\a;A;");
  TScanCommands(state, view, fake.services).ConfirmAndClean();
  EXPECT_TRUE(fake.remover.removed.empty());
  EXPECT_EQ(view.rows.size(), 1u);
  EXPECT_TRUE(view.status.empty());
}

// SaveLog fails at the end of the scan. The exception leaves StartOrAbortScan, yet the state and
// the Scan caption are back to idle.
TEST(ScanCommands, ErrorEndsTheScanAndLeavesTheWindowIdle) {
  TProcessState state;
  state.DatabaseLines.Add("c:\\a=;A;");
  TFakeView view;
  TFakeServices fake;
  fake.services.SaveLog = [](const TTextList&) {
    throw std::runtime_error("Cannot create file x");
  };
  TScanCommands commands(state, view, fake.services);
  EXPECT_THROW(commands.StartOrAbortScan(), std::runtime_error);
  EXPECT_EQ(fake.opened, 0);  // the steps after the failing one do not run
  EXPECT_FALSE(state.ScanRunning);
  EXPECT_EQ(view.scanButton, "Scan");
  // The next press starts a new scan rather than asking to end one.
  fake.services.SaveLog = [](const TTextList&) {};
  commands.StartOrAbortScan();
  EXPECT_EQ(fake.opened, 1);
  EXPECT_EQ(fake.boxes.shown.back(), Clean);
}

// The second press in the same pump comes after the abort was confirmed, and must neither ask
// again nor start a scan: one date, one log and the three boxes of one aborted scan. A second
// question would find no answer left.
TEST(ScanCommands, PressWhileAbortedScanUnwindsIsIgnored) {
  TProcessState state;
  for (const char* l : {"c:\\a=;A;", "c:\\b=;B;"}) state.DatabaseLines.Add(l);
  TFakeView view;
  TFakeServices fake;
  fake.boxes.answers = {IDYES};
  TScanCommands commands(state, view, fake.services);
  view.onPump = [&](int index) {
    if (index != 0) return;
    commands.StartOrAbortScan();  // abort confirmed
    commands.StartOrAbortScan();  // pressed again within the same pumping
  };
  commands.StartOrAbortScan();
  EXPECT_EQ(fake.scanDates.size(), 1u);
  EXPECT_EQ(fake.savedLogs.size(), 1u);
  EXPECT_EQ(fake.boxes.shown, (std::vector<TBox>{AbortQuestion, Aborted, Clean}));
}

// After a confirmed abort the scan is no longer running, but its ending still shows boxes; a press
// of Scan meanwhile must not start a second scan inside the first.
struct PressDuringEnding {
  const char* name;
  std::set<std::string> folders;
  TBox openBox;
  std::vector<TBox> boxes;
};

// Names the parameter in test output instead of printing its bytes.
void PrintTo(const PressDuringEnding& c, std::ostream* os) {
  *os << c.name;
}

class ScanPressDuringEnding : public testing::TestWithParam<PressDuringEnding> {};

// The box hook presses Scan once, when the chosen box of the ending opens. A single pump in all
// shows that the aborted scan stopped at its first line and that no second scan began.
TEST_P(ScanPressDuringEnding, IsIgnored) {
  const PressDuringEnding& c = GetParam();
  TProcessState state;
  for (const std::string& line : Db) state.DatabaseLines.Add(line);
  TFakeView view;
  TFakeServices fake;
  fake.folders = c.folders;
  fake.boxes.answers = {IDYES};
  TScanCommands commands(state, view, fake.services);
  view.onPump = [&](int index) {
    if (index == 0) commands.StartOrAbortScan();  // abort confirmed
  };
  int presses = 0;
  fake.boxes.onShow = [&](const TBox& box) {
    // The post-increment compared with 0 lets only the first showing of the box press.
    if (box == c.openBox && presses++ == 0) commands.StartOrAbortScan();
  };
  commands.StartOrAbortScan();
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(fake.boxes.shown, c.boxes);
  EXPECT_EQ(fake.scanDates.size(), 1u);
  ASSERT_EQ(fake.savedLogs.size(), 1u);
  EXPECT_EQ(fake.savedLogs[0].back(), c.folders.empty() ? "14:05:09: Your system is clean!"
                                                        : "14:05:09: Scan Process Aborted!");
  EXPECT_EQ(fake.opened, 1);
  EXPECT_EQ(view.pumps, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScanPressDuringEnding,
    testing::Values(
        PressDuringEnding{"AbortedNotice", {}, Aborted, {AbortQuestion, Aborted, Clean}},
        PressDuringEnding{"CleanNotice", {}, Clean, {AbortQuestion, Aborted, Clean}},
        PressDuringEnding{
            "ClickCleanNotice", {"c:\\a"}, ClickClean, {AbortQuestion, Aborted, ClickClean}}),
    [](const testing::TestParamInfo<PressDuringEnding>& info) { return info.param.name; });

// Whichever step fails, the window is back to idle: caption "Scan", the title in the status bar,
// the progress bar in normal mode, and the next press starts a scan.
struct FailingStep {
  const char* name;
  // Replaces one service of the fake with one that throws.
  std::function<void(TScanServices&)> breakIt;
};

void PrintTo(const FailingStep& c, std::ostream* os) {
  *os << c.name;
}

class ScanError : public testing::TestWithParam<FailingStep> {};

TEST_P(ScanError, LeavesTheWindowIdle) {
  TProcessState state;
  state.DatabaseLines.Add("c:\\a=;A;");
  TFakeView view;
  TFakeServices fake;
  // A copy of the working services is kept before one is broken, and put back for the retry.
  TScanServices working = fake.services;
  GetParam().breakIt(fake.services);
  TScanCommands commands(state, view, fake.services);
  // The failing service's exception reaches the caller.
  EXPECT_THROW(commands.StartOrAbortScan(), std::runtime_error);
  EXPECT_FALSE(state.ScanRunning);
  EXPECT_EQ(view.scanButton, "Scan");
  // The status bar shows the title again, as when idle.
  EXPECT_EQ(view.statusBar, Title);
  EXPECT_FALSE(view.marquee);

  fake.services = working;
  commands.StartOrAbortScan();
  EXPECT_EQ(fake.opened, 1);
  EXPECT_EQ(fake.boxes.shown.back(), Clean);
}

void Fail() {
  throw std::runtime_error("failed");
}

// Each of the three services called at the end of a scan fails in turn.
INSTANTIATE_TEST_SUITE_P(
    Table, ScanError,
    testing::Values(
        FailingStep{"WriteScanDate",
                    [](TScanServices& s) { s.WriteScanDate = [](const std::string&) { Fail(); }; }},
        FailingStep{"SaveLog",
                    [](TScanServices& s) { s.SaveLog = [](const TTextList&) { Fail(); }; }},
        FailingStep{"OpenLog", [](TScanServices& s) { s.OpenLog = [] { Fail(); }; }}),
    [](const testing::TestParamInfo<FailingStep>& info) { return info.param.name; });

// A remover that copies: it reports its bytes as it goes, and the bar shows them within the
// object's own step, then stands at the object's end.
class TCopyingRemover : public TObjectRemover {
 public:
  // The view whose bar is read after each report.
  TFakeView* view = nullptr;
  std::vector<std::pair<int, int>> seen;  // Max and Position after each report
  // Reports 0, 250, 500 and 1000 of 1000 bytes, then says the object went.
  TRemoveResult Remove(const std::string&, const std::string&) override {
    for (std::uint64_t done : {0, 250, 500, 1000}) {
      FProgress(done, 1000);
      seen.emplace_back(view->max, view->position);
    }
    return {true, ""};
  }
  // Keeps the callback the clean hands over, which Remove then calls.
  void SetProgress(std::function<void(std::uint64_t, std::uint64_t)> progress) override {
    FProgress = std::move(progress);
  }

 private:
  std::function<void(std::uint64_t, std::uint64_t)> FProgress;
};

TEST(ScanCommands, CleanShowsALongCopyWithinItsObjectsStep) {
  TProcessState state;
  for (const char* l : {"c:\\a=;A;", "c:\\b=;B;"}) state.DatabaseLines.Add(l);
  TFakeView view;
  TFakeServices fake;
  fake.folders = {"c:\\a", "c:\\b"};
  // IDYES accepts the offer, so the clean runs straight from the scan.
  fake.boxes.answers = {IDYES};
  TCopyingRemover remover;
  remover.view = &view;
  // The clean uses this remover in place of the fake's own.
  fake.activeRemover = &remover;
  TScanCommands(state, view, fake.services).StartOrAbortScan();

  // With two objects the bar runs to 200, 100 per object: 250 of 1000 bytes of the first reads 25,
  // and the second's 250 reads 125. After the clean the bar is back to one unit per object, 2 of
  // 2.
  EXPECT_EQ(remover.seen, (std::vector<std::pair<int, int>>{{200, 0},
                                                            {200, 25},
                                                            {200, 50},
                                                            {200, 100},  // first object
                                                            {200, 100},
                                                            {200, 125},
                                                            {200, 150},
                                                            {200, 200}}));
  EXPECT_EQ(view.max, 2);
  EXPECT_EQ(view.position, 2);
}

// A target scan: the target's lines follow the header's, each template may name several folders
// at their Linux paths, and those paths are what the list, the records, the log and the clean
// take.
TEST(ScanCommands, TargetScanListsWhatEachTemplateNamesThere) {
  // Three templates: the first names a folder in two profiles, the second names none, the third
  // names one folder shared by both profiles.
  TProcessState state;
  for (const char* l : {"%%af%%\\bar=;Bar;", "%%caf%%\\none=;None;", "%%pf%%\\x=;X;"})
    state.DatabaseLines.Add(l);
  TFakeView view;
  TFakeServices fake;
  // Throws if called, so every template must go through find.
  fake.expand = [](const std::string&) -> std::string {
    throw std::logic_error("a target scan expands through its own search only");
  };
  fake.description = "Wine prefix /p";
  // The search's warnings go into the log header after the target line.
  fake.warnings = {"Not followed: Personal of wendy"};
  // Each hit gives the Windows path, the Linux path twice and its profiles; the shown text is what
  // the status bar then names.
  fake.find = [](const std::string& t, std::string& shown) {
    shown = "shown " + t;
    std::vector<TFolderHit> hits;
    if (t == "%%af%%\\bar")
      hits = {{"c:\\users\\a\\bar", "/p/drive_c/users/a/Bar", "/p/drive_c/users/a/Bar", {"a"}},
              {"c:\\users\\b\\bar", "/p/drive_c/users/b/Bar", "/p/drive_c/users/b/Bar", {"b"}}};
    if (t == "%%pf%%\\x") hits = {{"c:\\x", "/p/drive_c/X", "/p/drive_c/X", {"a", "b"}}};
    return hits;
  };
  fake.services.IdleStatusBar = "Target: Wine prefix /p";
  std::vector<std::string> statusBars;
  view.onPump = [&](int) { statusBars.push_back(view.statusBar); };
  // IDNO declines the offer; IDYES answers the later clean question.
  fake.boxes.answers = {IDNO, IDYES};
  // The shared folder is refused, so its record stays.
  fake.remover.refuse = {"/p/drive_c/X"};
  TScanCommands commands(state, view, fake.services);
  commands.StartOrAbortScan();
  std::vector<std::string> heard;
  for (const TFoundObject& object : commands.Session()->Objects())
    heard.push_back(object.Name + "|" + object.Signature + "|" + object.Expanded + "|" +
                    object.Location);

  ASSERT_EQ(fake.savedLogs.size(), 1u);
  EXPECT_EQ(fake.savedLogs[0],
            (Lines{"Kestrune Grendix 2015 (27.8.2014) log.", "Generated at: 3.9.2014 on 14:05:09",
                   "", "Target: Wine prefix /p", "Not followed: Personal of wendy", "",
                   "14:05:09: Scanning please wait...",
                   "14:05:09: Object found -> /p/drive_c/users/a/Bar",
                   "14:05:09: Object found -> /p/drive_c/users/b/Bar",
                   "14:05:09: Object found -> /p/drive_c/X",
                   "14:05:09: 3  object(s) found on your computer!"}));
  EXPECT_EQ(state.FoundObjects.Lines(), (Lines{"/p/drive_c/users/a/Bar;Bar;",
                                               "/p/drive_c/users/b/Bar;Bar;", "/p/drive_c/X;X;"}));
  ASSERT_EQ(view.rows.size(), 3u);
  EXPECT_EQ(view.rows[2].location, "/p/drive_c/X");
  EXPECT_EQ(view.foundCount, 3);
  EXPECT_EQ(heard, (Lines{"Bar|%%af%%\\bar|c:\\users\\a\\bar|/p/drive_c/users/a/Bar",
                          "Bar|%%af%%\\bar|c:\\users\\b\\bar|/p/drive_c/users/b/Bar",
                          "X|%%pf%%\\x|c:\\x|/p/drive_c/X"}));
  // While a line is examined the bar shows the line before it; idle, it names the target.
  EXPECT_EQ(statusBars, (Lines{"", "Scanning shown %%af%%\\bar", "Scanning shown %%caf%%\\none"}));
  EXPECT_EQ(view.statusBar, "Target: Wine prefix /p");

  commands.ConfirmAndClean();
  // The clean takes the Linux paths, not the Windows ones.
  EXPECT_EQ(fake.remover.removed, (Lines{"/p/drive_c/users/a/Bar", "/p/drive_c/users/b/Bar"}));
  EXPECT_EQ(state.FoundObjects.Lines(), (Lines{"/p/drive_c/X;X;"}));
}

}  // namespace
}  // namespace grendix
