#pragma once
// A scripted window, message boxes and services for driving the scan and clean commands.

#include "quarantine/ObjectRemover.h"
#include "app/ScanCommands.h"
#include "core/MessageBoxes.h"

#include <deque>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace grendix::testing_fakes {

struct TBox {
  std::string text, caption;
  unsigned flags;
  bool operator==(const TBox&) const = default;
};

class TScriptedBoxes : public TMessageBoxes {
 public:
  std::deque<int> answers;  // answers to questions, in order; a question with none left fails
  std::vector<TBox> shown;
  int Show(const std::string& text, const std::string& caption, unsigned flags) override {
    shown.push_back({text, caption, flags});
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
  std::string button1 = "Scan", label7, panel1, label6 = "0", label2 = "0", label17 = "None";
  bool button2 = false, marquee = false;
  int max = 100, position = 0;
  struct Row {
    std::string caption, location;
    bool checked;
  };
  std::vector<Row> rows;
  int pumps = 0;
  std::function<void(int)> onPump;  // called with the pump's index, from 0

  void SetPageIndex(int index) override { page = index; }
  void SetButton1Caption(const std::string& t) override { button1 = t; }
  void SetButton2Enabled(bool e) override { button2 = e; }
  void SetLabel7(const std::string& t) override { label7 = t; }
  void SetPanel1(const std::string& t) override { panel1 = t; }
  void SetLabel6(const std::string& t) override { label6 = t; }
  void SetLabel2(const std::string& t) override { label2 = t; }
  void SetLabel17(const std::string& t) override { label17 = t; }
  void SetUp1Marquee(bool m) override { marquee = m; }
  void SetUp1Max(int m) override { max = m > 0 ? m : max; }  // the bar keeps Max > 0
  int Up1Max() const override { return max; }
  void SetUp1Position(int p) override { position = p < 0 ? 0 : (p > max ? max : p); }
  void List1Clear() override { rows.clear(); }
  void List1AddChecked(const std::string& c, const std::string& l) override {
    rows.push_back({c, l, true});
  }
  int List1Count() const override { return static_cast<int>(rows.size()); }
  bool List1Checked(int row) const override { return rows.at(static_cast<size_t>(row)).checked; }
  void List1Delete(int row) override { rows.erase(rows.begin() + row); }
  void ProcessMessages() override {
    int index = pumps++;
    if (onPump) onPump(index);
  }
};

class TFakeRemover : public TObjectRemover {
 public:
  std::set<std::string> refuse;  // paths that are not removed
  std::vector<std::string> removed;
  TRemoveResult Remove(const std::string& path, const std::string&) override {
    if (refuse.count(path)) return {false, "protected folder"};
    removed.push_back(path);
    return {true, ""};
  }
};

// Services with fixed clock texts: templates expand to themselves and FOLDERS exist.
struct TFakeServices {
  std::set<std::string> folders;
  std::vector<std::string> scanDates;
  std::vector<std::vector<std::string>> savedLogs;
  int opened = 0;
  TScriptedBoxes boxes;
  TFakeRemover remover;
  TScanServices services;

  TFakeServices() {
    services.ExpandPathTemplate = [](const std::string& t) { return t; };
    services.IsFolder = [this](const std::string& p) { return folders.count(p) > 0; };
    services.WriteScanDate = [this](const std::string& t) { scanDates.push_back(t); };
    services.DateText = [] { return std::string("3.9.2014"); };
    services.TimeText = [] { return std::string("14:05:09"); };
    services.WindowsVersionText = [] { return std::string(); };
    services.SaveLog = [this](const TTextList& log) { savedLogs.push_back(log.Lines()); };
    services.OpenLog = [this] { ++opened; };
    services.Boxes = &boxes;
    services.Remover = &remover;
  }
};

}  // namespace grendix::testing_fakes
