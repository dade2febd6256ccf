// Leftovers over a Windows installation made by the tests: every kind of start entry that points
// into a found folder is found right after it, with what it is; entries pointing elsewhere are
// not; a damaged file is one log line; a clean takes the registry parts only from a hive whose
// sequence numbers agree.
#include "scan/Leftovers.h"

#include "core/Errors.h"
#include "leftovers/ShellLinkBuilder.h"
#include "scan/FolderSignatures.h"
#include "scan/ScanSession.h"
#include "support/TempFolder.h"
#include "targets/HiveRegistry.h"
#include "targets/Target.h"
#include "targets/TargetTree.h"
#include "targets/WindowsPath.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace grendix {
namespace {

namespace fs = std::filesystem;
using test::THiveBuilder;

// This path is relative to the root of a user hive, hence the leading Software.
const std::string RunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// This path is relative to the SOFTWARE hive root. The Tree, Tasks and Logon keys below it tie a
// task's path to its ID.
const std::string TaskCache = "Microsoft\\Windows NT\\CurrentVersion\\Schedule\\TaskCache";
const std::string TaskId = "{6A2C1D40-0F3E-4C61-9E33-0B1D5C2AF001}";

// Encodes ASCII text as UTF-16LE with a byte-order mark by adding a zero byte after each
// character. This only holds for ASCII input, and every call here passes ASCII.
std::string Utf16Task(const std::string& command, const std::string& arguments) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<Task version=\"1.2\">"
      "<Actions><Exec><Command>" +
      command + "</Command><Arguments>" + arguments + "</Arguments></Exec></Actions></Task>\r\n";
  std::string bytes = "\xFF\xFE";
  for (char c : xml) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// A 64-bit installation with one profile, bob, three found folders and start entries of every
// kind, some pointing into them and some elsewhere.
void BuildInstallation(const test::TTargetTree& tree) {
  // bob's profile path starts with %SystemDrive%, so it must be expanded before Run values and
  // shortcuts can be matched to bob's folders.
  tree.Software(true, {{"S-1-5-21-7-1001", "%SystemDrive%\\Users\\bob"}}, [](THiveBuilder& hive) {
    const std::string wowRun = "Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";
    // A quoted path followed by an argument still points into the Babylon folder. Notepad points
    // elsewhere and is never a leftover.
    hive.SetString(wowRun, "BabylonTB", "\"C:\\Program Files (x86)\\Babylon\\tb.exe\" /s");
    hive.SetString("Microsoft\\Windows\\CurrentVersion\\Run", "Notepad",
                   "C:\\Windows\\notepad.exe");
    hive.SetString("Microsoft\\Windows\\CurrentVersion\\Uninstall\\Conduit", "UninstallString",
                   "%ProgramFiles(x86)%\\Conduit\\uninstall.exe /u", true);
    // This install location is not in the database, so it yields nothing.
    hive.SetString("Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other", "InstallLocation",
                   "C:\\Program Files\\Other");
    // The Tree key names the task's ID, the Tasks key maps that ID back to the task's path, and
    // the Logon key is keyed by the same ID. All three become parts of the task leftover.
    hive.SetString(TaskCache + "\\Tree\\Conduit\\Update", "Id", TaskId);
    hive.SetString(TaskCache + "\\Tasks\\" + TaskId, "Path", "\\Conduit\\Update");
    hive.Key(TaskCache + "\\Logon\\" + TaskId);
  });
  tree.NtUser("Users/bob", [](THiveBuilder& hive) {
    // %APPDATA% resolves to bob's Roaming folder, which holds BabylonToolbar.
    hive.SetString(RunKey, "BabylonTB", "%APPDATA%\\BabylonToolbar\\tb.exe", true);
    // This StartupApproved value has the same name as the Run value and is taken as its second
    // part.
    hive.SetRaw("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run",
                "BabylonTB", hive_t_REG_BINARY, std::string(12, '\x02'));
  });
  {
    THiveBuilder system(tree / "Windows/System32/config/SYSTEM");
    // Current is 1, stored as four little-endian bytes, so ControlSet001 is the set that gets
    // read.
    system.SetRaw("Select", "Current", hive_t_REG_DWORD, std::string("\x01\x00\x00\x00", 4));
    system.SetString("ControlSet001\\Services\\AskSvc", "ImagePath",
                     "\"C:\\ProgramData\\AskPartnerNetwork\\svc.exe\" -k");
    // A driver path relative to the system folder, which is not inside any found folder.
    system.SetString("ControlSet001\\Services\\Beep", "ImagePath", "system32\\drivers\\beep.sys");
    // Not the current control set: never read.
    system.SetString("ControlSet002\\Services\\OldAsk", "ImagePath",
                     "C:\\ProgramData\\AskPartnerNetwork\\old.exe");
    system.Commit();
  }
  tree.Folders({"Windows/SysWOW64", "Windows/System32/drivers", "Users/bob/Desktop",
                "Users/bob/AppData/Roaming/BabylonToolbar", "Program Files (x86)/Babylon",
                "Program Files (x86)/Conduit", "ProgramData/AskPartnerNetwork",
                "Program Files/Other"});
  tree.Write("Users/bob/AppData/Roaming/BabylonToolbar/tb.exe", "MZ");
  // The task's command uses %ProgramFiles(x86)%, which reaches the Conduit folder. Defrag points
  // elsewhere.
  tree.Write("Windows/System32/Tasks/Conduit/Update",
             Utf16Task("%ProgramFiles(x86)%\\Conduit\\update.exe", "/check"));
  tree.Write("Windows/System32/Tasks/Defrag", Utf16Task("%windir%\\system32\\defrag.exe", "-c"));
  tree.Write("Users/bob/Desktop/Babylon Search.lnk",
             test::ShellLinkBytes({"C:\\Users\\bob\\AppData\\Roaming\\BabylonToolbar\\tb.exe", u"",
                                   u"--search", u""}));
  // Begins like a shell link header but is not one, so it should yield one log line and no object.
  tree.Write("Users/bob/Desktop/Broken.lnk", "L\0\0\0 not a shortcut");
}

// Each text returns a single letter, so log lines start with that tag, as in "t: Object found"
// below.
struct TTexts {
  TScanTexts Texts{[] { return std::string("d"); }, [] { return std::string("t"); },
                   [] { return std::string("w"); }};
};

TEST(Leftovers, FindsWhatPointsIntoFoundFoldersRightAfterEach) {
  test::TTargetTree tree;
  BuildInstallation(tree);
  std::unique_ptr<TTarget> target = TTarget::OpenWindows(tree.Path());
  TTextList database;
  // Babylon and Conduit are in the 32-bit Program Files, Babylon Toolbar is in bob's AppData and
  // Ask is in ProgramData.
  database.Add("[programfiles32root]\\Babylon=;Babylon;");
  database.Add("%%appdatafolder%%\\BabylonToolbar=;Babylon Toolbar;");
  database.Add("[programfiles32root]\\Conduit=;Conduit;");
  database.Add("%%commonappdatafolder%%\\AskPartnerNetwork=;Ask;");
  TTextList log;
  TScanObserver observer;
  TScanSession session(*target, TTexts().Texts, log, observer);
  session.AddKind(std::make_unique<TFolderSignatures>(database, *target));
  session.AddKind(std::make_unique<TLeftovers>(*target, TAutostartPlaces{}));
  EXPECT_EQ(session.StepCount(), 4 + 2);
  session.BeginLog();
  ASSERT_TRUE(session.Run());

  // Leftovers are compared by their description, which they keep in Signature, and folders by
  // Name.
  std::vector<std::pair<std::string, std::string>> listed;  // kind, what
  for (const TFoundObject& object : session.Objects())
    listed.emplace_back(object.Kind, object.Kind == "leftover" ? object.Signature : object.Name);
  // Each leftover directly follows the folder it points into. Notepad, Other, Beep, Defrag and the
  // old control set's OldAsk never appear.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"folder", "Babylon"},
      {"leftover", "Run value BabylonTB of the machine (32-bit)"},
      {"folder", "Babylon Toolbar"},
      {"leftover", "Run value BabylonTB of bob"},
      {"leftover", "Shortcut Desktop\\Babylon Search.lnk of bob"},
      {"folder", "Conduit"},
      {"leftover", "Uninstall entry Conduit of the machine"},
      {"leftover", "Scheduled task \\Conduit\\Update"},
      {"folder", "Ask"},
      {"leftover", "Service AskSvc"},
  };
  EXPECT_EQ(listed, expected);

  auto find = [&](const std::string& what) -> const TFoundObject& {
    for (const TFoundObject& object : session.Objects())
      if (object.Signature == what) return object;
    throw std::runtime_error("not found: " + what);
  };
  // Each takes what belongs to it, and nothing of another's.
  const TFoundObject& userRun = find("Run value BabylonTB of bob");
  // The leftover takes the name of the folder it belongs to.
  EXPECT_EQ(userRun.Name, "Babylon Toolbar");
  EXPECT_EQ(userRun.Profiles, std::vector<std::string>{"bob"});
  ASSERT_EQ(userRun.Parts.size(), 2u);
  EXPECT_EQ(userRun.Parts[0].Entry.Key, RunKey);
  EXPECT_EQ(userRun.Parts[1].Entry.Key,
            "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run");
  // The part's file is the real path of bob's hive, which is the file a clean would change.
  EXPECT_EQ(userRun.Parts[0].File, RealPath(tree / "Users/bob/NTUSER.DAT"));
  const TFoundObject& task = find("Scheduled task \\Conduit\\Update");
  std::vector<std::string> taken;
  for (const TLeftoverPart& part : task.Parts)
    taken.push_back(part.Kind == lpFile ? part.File : part.Entry.Key);
  // The three cache keys come first, in Tree, Tasks, Logon order, then the task file.
  EXPECT_EQ(taken, (std::vector<std::string>{
                       TaskCache + "\\Tree\\Conduit\\Update", TaskCache + "\\Tasks\\" + TaskId,
                       TaskCache + "\\Logon\\" + TaskId,
                       RealPath(tree / "Windows/System32/Tasks/Conduit/Update")}));
  const TFoundObject& service = find("Service AskSvc");
  ASSERT_EQ(service.Parts.size(), 1u);
  EXPECT_EQ(service.Parts[0].Entry.Key, "ControlSet001\\Services\\AskSvc");
  // With no value name, the whole service key is the part.
  EXPECT_EQ(service.Parts[0].Entry.Name, std::nullopt);

  // The damaged shortcut is one line of the log; the objects each one "found" line.
  const std::vector<std::string>& lines = log.Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.find("Broken.lnk") != std::string::npos;
                          }),
            1);
  // A found line gives the leftover's description followed by the raw value it points with.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "t: Object found -> Service AskSvc: \"C:\\ProgramData\\AskPartnerNetwork\\"
                      "svc.exe\" -k"),
            lines.end());
}

// The start entries are all still there, but with no folder found none of them is a leftover.
TEST(Leftovers, NothingIsALeftoverWithoutAFoundFolder) {
  test::TTargetTree tree;
  BuildInstallation(tree);
  std::unique_ptr<TTarget> target = TTarget::OpenWindows(tree.Path());
  TTextList database, log;
  database.Add("[programfiles32root]\\Nothing=;Nothing;");
  TScanObserver observer;
  TScanSession session(*target, TTexts().Texts, log, observer);
  session.AddKind(std::make_unique<TFolderSignatures>(database, *target));
  session.AddKind(std::make_unique<TLeftovers>(*target, TAutostartPlaces{}));
  session.BeginLog();
  session.Run();
  EXPECT_TRUE(session.Objects().empty());
}

// A remover that changes files as the quarantine does (a copy edited, then renamed over), and
// records what it was asked.
class TChangingRemover : public TObjectRemover {
 public:
  // Whole-object removal always succeeds and is not recorded.
  TRemoveResult Remove(const std::string&, const std::string&) override { return {true, ""}; }
  // Applies the edit to the file's whole content and writes the result back. An EGrendixError
  // thrown by the edit is recorded as a refusal, and its message becomes the reason.
  TRemoveResult ChangeFile(const std::string& path, const std::string&,
                           const TFileEdit& change) override {
    try {
      test::WriteFile(path, change(test::ReadFile(path)));
    } catch (const EGrendixError& error) {
      Asked.push_back("refused " + path);
      return {false, error.what()};
    }
    Asked.push_back("changed " + path);
    return {true, ""};
  }
  // Records each loose file it is asked to take and reports success without touching it.
  TRemoveResult RemoveFile(const std::string& path, const std::string&) override {
    Asked.push_back("file " + path);
    return {true, ""};
  }
  // Records each object key, so the test can check that a leftover joins its folder's object.
  void BeginObject(const std::string& key) override { Asked.push_back("object " + key); }
  std::vector<std::string> Asked;
};

TEST(Leftovers, CleanTakesRegistryPartsFirstAndStopsAtADirtyHive) {
  test::TTargetTree tree;
  BuildInstallation(tree);
  std::unique_ptr<TTarget> target = TTarget::OpenWindows(tree.Path());
  TTextList database, log;
  database.Add("%%appdatafolder%%\\BabylonToolbar=;Babylon Toolbar;");
  database.Add("[programfiles32root]\\Conduit=;Conduit;");
  TScanObserver observer;
  TScanSession session(*target, TTexts().Texts, log, observer);
  session.AddKind(std::make_unique<TFolderSignatures>(database, *target));
  session.AddKind(std::make_unique<TLeftovers>(*target, TAutostartPlaces{}));
  session.BeginLog();
  session.Run();
  // Two folders plus four leftovers: bob's Run value, the shortcut, the Conduit uninstall entry
  // and the task.
  ASSERT_EQ(session.Objects().size(), 6u);
  const std::string ntuser = RealPath(tree / "Users/bob/NTUSER.DAT");
  const std::string software = RealPath(tree / "Windows/System32/config/SOFTWARE");

  // The SOFTWARE hive was left with a write unfinished: its sequence numbers differ.
  std::string bytes = test::ReadFile(software);
  // Writes a value at offset 4 that is five more than the one at offset 8, so the two no longer
  // match.
  test::PutU32(bytes, 4, test::GetU32(bytes, 8) + 5);
  tree.Write("Windows/System32/config/SOFTWARE", bytes);

  TChangingRemover remover;
  std::vector<std::string> outcomes;
  // Cleans the objects in the order they were found, with the session passed along to each clean.
  for (TFoundObject& object : session.Objects()) {
    const TRemoveResult& result = CleanObject(object, remover, session);
    outcomes.push_back(object.Signature + (result.Removed ? ": removed" : ": " + result.Reason));
  }
  // Objects[0] is the Babylon Toolbar folder. Its own clean and the clean of the Run leftover
  // after it both begin with that folder's path.
  const std::string folderPath = session.Objects()[0].Path;
  EXPECT_EQ(remover.Asked[0], "object " + folderPath);
  EXPECT_EQ(remover.Asked[1], "object " + folderPath);  // the leftover joins its object
  // The Run value and its StartupApproved twin are gone from bob's hive; the rest stays.
  THiveRegistry user(ntuser);
  EXPECT_EQ(user.StringValue(RunKey, "BabylonTB"), std::nullopt);
  EXPECT_TRUE(
      user.ValueStrings(
              "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run")
          .empty());
  // The task's cache keys are refused with the hive, and its file is not taken alone.
  const std::string taskFile = RealPath(tree / "Windows/System32/Tasks/Conduit/Update");
  // The task file is never offered once its registry parts have been refused.
  EXPECT_EQ(std::count(remover.Asked.begin(), remover.Asked.end(), "file " + taskFile), 0);
  // The refusal wrote nothing: SOFTWARE is byte for byte as it was left.
  EXPECT_EQ(test::ReadFile(software), bytes);
  bool refusedTask = false;
  for (const std::string& outcome : outcomes)
    if (outcome.starts_with("Scheduled task \\Conduit\\Update: ")) {
      refusedTask = true;
      EXPECT_NE(outcome.find("sequence numbers differ"), std::string::npos) << outcome;
    }
  EXPECT_TRUE(refusedTask) << ::testing::PrintToString(outcomes);
  // The shortcut has no registry part, so it is removed in full even though SOFTWARE is refused.
  EXPECT_NE(std::find(outcomes.begin(), outcomes.end(),
                      "Shortcut Desktop\\Babylon Search.lnk of bob: removed"),
            outcomes.end());
}

}  // namespace
}  // namespace grendix
