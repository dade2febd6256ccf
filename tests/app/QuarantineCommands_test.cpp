/*
 * Drives TQuarantineCommands against a quarantine held in a map. The fixture's services list,
 * restore, delete and undo the last clean on that map, and throw EGrendixError with a set reason
 * for refused ids. The tests check the rows the view is shown and how several selected entries are
 * restored or deleted with one summary box. They also check the question asked before deleting and
 * how sizes read as text.
 */
#include "ScanFakes.h"

#include "app/QuarantineCommands.h"
#include "core/Branding.h"
#include "core/Errors.h"

#include <gtest/gtest.h>

#include <map>

namespace grendix {
namespace {

using test::TBox;
using Ids = std::vector<std::string>;

const std::string Title = ApplicationTitle;

// Keeps the rows from the latest ShowQuarantine and answers with the selection the test sets.
class TFakeQuarantineView : public TQuarantineView {
 public:
  std::vector<TQuarantineRow> rows;
  Ids selected;
  void ShowQuarantine(const std::vector<TQuarantineRow>& r) override { rows = r; }
  Ids SelectedQuarantineIds() const override { return selected; }
};

// Every record lies below the same config folder with time 1000, which DateTimeText turns into "at
// 1000".
TQuarantineRecord Record(const std::string& id, const std::string& name, std::uint64_t size = 0,
                         const std::string& state = "complete") {
  TQuarantineRecord r;
  r.Id = id;
  r.DisplayName = name;
  r.Path = "/home/ann/.config/" + name;
  r.Time = 1000;
  r.Size = size;
  r.State = state;
  return r;
}

// A quarantine in memory: entries of one group go back together; REFUSE names entries that stay,
// with the reason.
class QuarantineCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counts each listing, so a test can check how often the view was filled afresh.
    services.List = [this] {
      ++listed;
      std::vector<TQuarantineRecord> all;
      for (const auto& [id, record] : held) all.push_back(record);
      return all;
    };
    // Records every call. A refused id throws its reason before anything moves. Otherwise every
    // held entry of the id's group goes back together, and an id without a group forms a group of
    // its own.
    services.Restore = [this](const std::string& id) {
      restoreCalls.push_back(id);
      if (refuse.count(id)) throw EGrendixError(refuse[id]);
      std::vector<TQuarantineRecord> back;
      const std::string group = groups.count(id) ? groups[id] : id;
      for (auto it = held.begin(); it != held.end();) {
        const std::string g = groups.count(it->first) ? groups[it->first] : it->first;
        if (g == group) {
          back.push_back(it->second);
          it = held.erase(it);
        } else {
          ++it;
        }
      }
      return back;
    };
    // Deletes one entry only; an id that is not held throws from map::at.
    services.Delete = [this](const std::string& id) {
      if (refuse.count(id)) throw EGrendixError(refuse[id]);
      TQuarantineRecord r = held.at(id);
      held.erase(id);
      return r;
    };
    // Throws the set error when there is one, otherwise takes back exactly the ids in lastClean;
    // an empty list gives an empty result.
    services.RestoreLastClean = [this] {
      if (!lastCleanError.empty()) throw EGrendixError(lastCleanError);
      std::vector<TQuarantineRecord> back;
      for (const std::string& id : lastClean) {
        back.push_back(held.at(id));
        held.erase(id);
      }
      return back;
    };
    services.DateTimeText = [](std::time_t t) { return "at " + std::to_string(t); };
    services.Boxes = &boxes;
    // Entry 2 is marked as a file, and the test expects it to show as changed with the original
    // kept.
    TQuarantineRecord changedFile = Record("2", "Ask leftover", 10);
    changedFile.Kind = "file";
    // Four entries: 4096 bytes, 10 bytes, 5 MiB (5 << 20), and one still in the restoring state.
    for (auto r : {Record("1", "Ask", 4096), changedFile, Record("3", "Babylon", 5u << 20),
                   Record("4", "Conduit", 0, "restoring")})
      held[r.Id] = r;
    // Entries 1 and 2 form one group, so restoring either one brings back both.
    groups = {{"1", "ask"}, {"2", "ask"}};
  }
  Ids Held() const {
    Ids ids;
    for (const auto& [id, r] : held) ids.push_back(id);
    return ids;
  }

  std::map<std::string, TQuarantineRecord> held;
  std::map<std::string, std::string> groups, refuse;
  Ids restoreCalls, lastClean;
  std::string lastCleanError;
  int listed = 0;
  test::TScriptedBoxes boxes;
  TQuarantineServices services;
  TFakeQuarantineView view;
  TQuarantineCommands commands{view, services};
};

TEST_F(QuarantineCommandsTest, ListsEveryEntry) {
  commands.Refresh();
  ASSERT_EQ(view.rows.size(), 4u);
  EXPECT_EQ(view.rows[0], (TQuarantineRow{"1", "Ask", "/home/ann/.config/Ask", "at 1000", "4.0 KiB",
                                          "quarantined"}));
  EXPECT_EQ(view.rows[1].State, "changed, original kept");
  EXPECT_EQ(view.rows[2].Size, "5.0 MiB");
  EXPECT_EQ(view.rows[3].State, "restoring");
}

TEST_F(QuarantineCommandsTest, RestoresSeveralAtOnceEachGroupOnceAndSaysWhatStayed) {
  refuse = {{"4", "/home/ann/.config/Conduit exists again"}};
  commands.Refresh();
  view.selected = {"1", "2", "4"};
  commands.RestoreSelected();
  EXPECT_EQ(restoreCalls, (Ids{"1", "4"}));  // 2 went back with 1
  EXPECT_EQ(Held(), (Ids{"3", "4"}));
  ASSERT_EQ(boxes.shown.size(), 1u);
  // The count is of entries brought back (two, both from the one call for entry 1), and each
  // refused entry follows with its display name and reason.
  EXPECT_EQ(boxes.shown[0],
            (TBox{"2 object(s) restored.\n\nNot restored:\nConduit: /home/ann/.config/Conduit "
                  "exists again",
                  Title, 0x40}));
  EXPECT_EQ(view.rows.size(), 2u);  // shown afresh
}

struct TDeleteCase {
  const char* name;
  int answer;
  Ids held;
  std::string notice;  // empty: none
};

TEST_F(QuarantineCommandsTest, DeleteAsksFirst) {
  const TDeleteCase cases[] = {
      {"No", IDNO, {"1", "2", "3", "4"}, ""},
      {"Yes", IDYES, {"1", "2", "4"}, "1 object(s) deleted.\n\nNot deleted:\nConduit: busy"},
  };
  for (const TDeleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs again so that each case starts from all four entries.
    SetUp();
    boxes = {};
    refuse = {{"4", "busy"}};
    commands.Refresh();
    view.selected = {"3", "4"};
    boxes.answers = {c.answer};
    commands.DeleteSelected();
    EXPECT_EQ(Held(), c.held);
    // The question is always shown; a notice follows only after Yes.
    ASSERT_EQ(boxes.shown.size(), c.notice.empty() ? 1u : 2u);
    EXPECT_EQ(boxes.shown[0],
              (TBox{"Do you wish to delete 2 object(s) for good? They cannot be restored "
                    "afterwards.",
                    Title, 0x24}));
    if (!c.notice.empty()) {
      EXPECT_EQ(boxes.shown[1], (TBox{c.notice, Title, 0x40}));
    }
  }
}

TEST_F(QuarantineCommandsTest, NothingSelectedDoesNothing) {
  commands.Refresh();
  commands.RestoreSelected();
  commands.DeleteSelected();
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(Held().size(), 4u);
}

struct TUndoCase {
  const char* name;
  Ids lastClean;
  std::string error;
  std::string notice;
  size_t left;
};

TEST_F(QuarantineCommandsTest, UndoLastCleanRestoresItsEntries) {
  const TUndoCase cases[] = {
      {"last clean", {"1", "2"}, "", "2 object(s) restored.", 2},
      {"none", {}, "", "There is no clean to undo.", 4},
      {"refused",
       {},
       "/home/ann/.config/Ask has changed since the clean",
       "Not every object of the last clean was restored: /home/ann/.config/Ask has changed since "
       "the clean",
       4},
  };
  for (const TUndoCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    boxes = {};
    lastClean = c.lastClean;
    lastCleanError = c.error;
    // SetUp does not touch listed, so it is cleared here to count only the undo's own listing.
    listed = 0;
    commands.UndoLastClean();
    EXPECT_EQ(boxes.shown, (std::vector<TBox>{{c.notice, Title, 0x40}}));
    EXPECT_EQ(view.rows.size(), c.left);
    // The view is listed once per undo, even when nothing was undone or the undo was refused.
    EXPECT_EQ(listed, 1);
  }
}

TEST(QuarantineSizeText, ReadsAsAPersonWouldSayIt) {
  // Below 1024 the count is exact; one decimal shows while the value is under 10 of a unit, none
  // from 10 on. 1048575 bytes would be 1023.999 KiB but reads 1.0 MiB, and 5 << 50 stays in TiB as
  // 5120.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 bytes"},        {1023, "1023 bytes"},
      {1024, "1.0 KiB"},     {1536, "1.5 KiB"},
      {10 * 1024, "10 KiB"}, {(1u << 20) - 1, "1.0 MiB"},
      {3u << 30, "3.0 GiB"}, {std::uint64_t(5) << 50, "5120 TiB"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(SizeText(bytes), text) << bytes;
}

}  // namespace
}  // namespace grendix
