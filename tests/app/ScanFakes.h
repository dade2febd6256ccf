#pragma once
// A scripted window, message boxes and services for driving the scan and clean commands.

#include "app/ScanCommands.h"
#include "core/MessageBoxes.h"
#include "quarantine/ObjectRemover.h"
#include "support/FakeMachine.h"

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace grendix::test {

struct TBox {
  std::string text, caption;
  unsigned flags;
  bool operator==(const TBox&) const = default;
};

class TScriptedBoxes : public TMessageBoxes {
 public:
  std::deque<int> answers;  // answers to questions, in order; a question with none left fails
  std::vector<TBox> shown;
  std::function<void(const TBox&)> onShow;  // runs while the box is "open"
  // Each box is recorded and onShow runs before an answer is chosen. A box whose flags lack the
  // MB_YESNO bits is a notice: it gets IDOK and uses no answer. A question takes the next scripted
  // answer, or throws logic_error when none are left.
  int Show(const std::string& text, const std::string& caption, unsigned flags) override {
    shown.push_back({text, caption, flags});
    if (onShow) onShow(shown.back());
    if ((flags & MB_YESNO) == 0) return IDOK;
    if (answers.empty()) throw std::logic_error("unexpected question: " + text);
    int answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

class TFakeView : public TScanView {
 public:
  int page = 0;
  std::string scanButton = "Scan", status, statusBar, lastScan = "None";
  int checkedCount = 0, foundCount = 0;
  bool cleanEnabled = false, marquee = false;
  int max = 100, position = 0;
  struct Row {
    std::string caption, location;
    bool checked;
    std::string leftInPlace;  // the reason a clean gave
  };
  std::vector<Row> rows;
  int pumps = 0;
  std::function<void(int)> onPump;  // called with the pump's index, from 0

  void ShowScanPage() override { page = 1; }
  void SetScanButtonCaption(const std::string& t) override { scanButton = t; }
  void SetCleanEnabled(bool e) override { cleanEnabled = e; }
  void SetStatus(const std::string& t) override { status = t; }
  void SetStatusBar(const std::string& t) override { statusBar = t; }
  void SetCheckedCount(int n) override { checkedCount = n; }
  void SetFoundCount(int n) override { foundCount = n; }
  void SetLastScan(const std::string& t) override { lastScan = t; }
  void SetProgressMarquee(bool m) override { marquee = m; }
  // A maximum of zero or less is ignored, so the old one stays.
  void SetProgressMax(int m) override { max = m > 0 ? m : max; }
  int ProgressMax() const override { return max; }
  // Positions outside 0..max are dropped: with max 100, a call with 150 keeps the previous
  // position.
  void SetProgressPosition(int p) override {
    if (p >= 0 && p <= max) position = p;
  }
  void FoundListClear() override { rows.clear(); }
  void FoundListAdd(const std::string& c, const std::string& l) override {
    rows.push_back({c, l, true, ""});
  }
  int FoundListCount() const override { return static_cast<int>(rows.size()); }
  bool FoundListChecked(int row) const override {
    return rows.at(static_cast<size_t>(row)).checked;
  }
  void FoundListDelete(int row) override { rows.erase(rows.begin() + row); }
  void FoundListLeftInPlace(int row, const std::string& reason) override {
    rows.at(static_cast<size_t>(row)).leftInPlace = reason;
  }
  void FoundListInsert(int row, const std::string& c, const std::string& l) override {
    rows.insert(rows.begin() + row, {c, l, true});
  }
  void ProcessMessages() override {
    // The index is taken before the count goes up, so the first pump passes 0 and the third passes
    // 2.
    int index = pumps++;
    if (onPump) onPump(index);
  }
};

class TFakeRemover : public TObjectRemover {
 public:
  std::set<std::string> refuse;  // paths that are not removed
  std::vector<std::string> removed;
  // Refused paths are not counted, so entry numbers follow removals only: removing A, refusing B,
  // then removing C gives entry-1 and then entry-2.
  TRemoveResult Remove(const std::string& path, const std::string&) override {
    if (refuse.count(path)) return {false, "protected folder"};
    removed.push_back(path);
    return {true, "", "entry-" + std::to_string(removed.size())};
  }
};

// Hands removals to a remover the test owns.
class TBorrowedRemover : public TObjectRemover {
 public:
  // Holds only a reference, so RemoverFor can hand out a unique_ptr while the test keeps its
  // remover. The inner remover must outlive this wrapper.
  explicit TBorrowedRemover(TObjectRemover& inner) : FInner(inner) {}
  TRemoveResult Remove(const std::string& path, const std::string& name) override {
    return FInner.Remove(path, name);
  }
  void SetProgress(std::function<void(std::uint64_t, std::uint64_t)> progress) override {
    FInner.SetProgress(std::move(progress));
  }

 private:
  TObjectRemover& FInner;
};

// Services with fixed clock texts: templates expand with EXPAND (to themselves unless a test
// says otherwise) and FOLDERS exist; FIND, when set, stands for the whole folder search.
struct TFakeServices {
  std::set<std::string> folders;
  std::function<std::string(const std::string&)> expand = [](const std::string& t) { return t; };
  TFakeMachine::TFind find;
  std::string description;  // a target's; empty: the host
  std::vector<std::string> warnings;
  std::vector<std::string> scanDates;
  std::vector<std::vector<std::string>> savedLogs;
  int opened = 0;
  TScriptedBoxes boxes;
  TFakeRemover remover;
  // Read on each RemoverFor call, so a test may point it at another remover before the commands
  // ask for one.
  TObjectRemover* activeRemover = &remover;
  TScanServices services;

  // The callbacks capture this, so the object must stay where it was built: a copy's services
  // would still act on the original.
  TFakeServices() {
    services.OpenMachine = [this] {
      // Find is copied when the machine is opened, so any search set before that point is used.
      TFakeMachine::TFind search = find;
      if (!search)
        search = [this](const std::string& t, std::string& shown) -> std::vector<TFolderHit> {
          shown = expand(t);
          if (!folders.count(shown)) return {};
          return {{shown, shown, shown, {}}};
        };
      return std::make_unique<TFakeMachine>(search, description, warnings);
    };
    services.WriteScanDate = [this](const std::string& t) { scanDates.push_back(t); };
    services.Texts.DateText = [] { return std::string("3.9.2014"); };
    services.Texts.TimeText = [] { return std::string("14:05:09"); };
    services.Texts.WindowsVersionText = [] { return std::string(); };
    services.SaveLog = [this](const TTextList& log) { savedLogs.push_back(log.Lines()); };
    services.OpenLog = [this] { ++opened; };
    services.Boxes = &boxes;
    services.RemoverFor = [this](TMachine&) {
      return std::make_unique<TBorrowedRemover>(*activeRemover);
    };
  }
};

}  // namespace grendix::test
