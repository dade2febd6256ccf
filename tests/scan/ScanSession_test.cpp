// The session's order of found objects: a leftover joins right after its object and that
// object's earlier leftovers, the log and the observer hearing where.
#include "scan/ScanSession.h"

#include "support/FakeMachine.h"

#include <gtest/gtest.h>

namespace grendix {
namespace {

// Finds, in one step each, what it is given.
class TListedKind : public TObjectKind {
 public:
  // StepCount is the number of listed objects, so each step reports the object at that index; at()
  // throws if a step falls outside the list.
  explicit TListedKind(std::vector<TFoundObject> objects) : FObjects(std::move(objects)) {}
  int StepCount() const override { return static_cast<int>(FObjects.size()); }
  void Examine(int step, TFoundSink& sink) override { sink.Found(FObjects.at(step)); }

 private:
  std::vector<TFoundObject> FObjects;
};

// A folder's Location and Path are both the given path and it has no Owner, so leftovers can name
// it as their owner.
TFoundObject Folder(const std::string& path) {
  TFoundObject object;
  object.Kind = "folder";
  object.Location = object.Path = path;
  return object;
}

// A leftover has no Path, only an Owner naming the path of the folder it belongs to; "/gone" names
// no folder that is found.
TFoundObject Leftover(const std::string& what, const std::string& owner) {
  TFoundObject object;
  object.Kind = "leftover";
  object.Location = what;
  object.Owner = owner;
  return object;
}

struct TOrderObserver : TScanObserver {
  std::vector<std::string> Heard;
  void ObjectFound(const TFoundObject& object) override { Heard.push_back(object.Location); }
  // Objects that join the end are heard through ObjectFound; an object that joins earlier is heard
  // through ObjectInserted with the index it lands at.
  void ObjectInserted(const TFoundObject& object, size_t index) override {
    Heard.push_back(object.Location + " at " + std::to_string(index));
  }
};

TEST(ScanSession, ALeftoverJoinsRightAfterItsObjectAndItsEarlierLeftovers) {
  test::TFakeMachine machine;
  TTextList log;
  TOrderObserver observer;
  TScanSession session(machine,
                       {[] { return std::string("d"); }, [] { return std::string("t"); },
                        [] { return std::string("w"); }},
                       log, observer);
  // The folders come from the first kind, so, as the expected order shows, all three are found
  // before any leftover.
  session.AddKind(std::make_unique<TListedKind>(
      std::vector<TFoundObject>{Folder("/a"), Folder("/b"), Folder("/c")}));
  session.AddKind(std::make_unique<TListedKind>(std::vector<TFoundObject>{
      Leftover("run of a", "/a"), Leftover("task of c", "/c"), Leftover("link of a", "/a"),
      Leftover("of nothing found", "/gone")}));
  session.BeginLog();
  ASSERT_TRUE(session.Run());
  std::vector<std::string> order;
  for (const TFoundObject& object : session.Objects()) order.push_back(object.Location);
  // Trace: "run of a" goes to 1 after "/a"; "task of c" lands at the end, after "/c", so it is
  // heard as found; "link of a" goes to 2 after "run of a"; "of nothing found" has no owner found
  // and ends the list.
  EXPECT_EQ(order, (std::vector<std::string>{"/a", "run of a", "link of a", "/b", "/c", "task of c",
                                             "of nothing found"}));
  EXPECT_EQ(observer.Heard,
            (std::vector<std::string>{"/a", "/b", "/c", "run of a at 1", "task of c",
                                      "link of a at 2", "of nothing found"}));
  // The log keeps the order in which they were found.
  std::vector<std::string> logged;
  for (const std::string& line : log.Lines())
    if (line.starts_with("t: Object found -> ")) logged.push_back(line.substr(19));
  EXPECT_EQ(logged, (std::vector<std::string>{"/a", "/b", "/c", "run of a", "task of c",
                                              "link of a", "of nothing found"}));
}

}  // namespace
}  // namespace grendix
