// The clean of found browser extensions and policies: what goes, in which order, what stays
// untouched, and nothing at all while the browser runs on the profile.
#include "browsers/BrowserFixture.h"
#include "core/Errors.h"
#include "core/ReadFile.h"
#include "scan/BrowserExtensions.h"
#include "scan/ScanSession.h"
#include "support/FakeMachine.h"
#include "support/TempFolder.h"
#include "targets/Target.h"
#include "targets/TargetTree.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace grendix {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using test::TTempFolder;
using test::WriteText;

// Two extension IDs of 32 repeated letters: Listed appears in TestList and Harmless does not, so
// only Listed's entries may be cleaned.
const std::string Listed(32, 'k'), Harmless(32, 'h');

TExtensionList TestList() {
  TTextList lines;
  lines.SetText(Listed + "=chrome;Coupon Tab;adware;test\n" +
                "helper@evil.example=firefox;Evil Helper;adware;test\n");
  return TExtensionList(lines);
}

// Takes folders into a holding folder and changes files through a copy, as the quarantine's
// remover does; notes every step.
class TRecordingRemover : public TObjectRemover {
 public:
  explicit TRecordingRemover(std::string hold) : FHold(std::move(hold)) {}
  std::vector<std::string> Steps;
  std::string RefuseChangeOf;  // a file whose change is refused

  // Each take is renamed into the hold under the step count after its push, so names start at 1
  // and never repeat.
  TRemoveResult Remove(const std::string& path, const std::string&) override {
    Steps.push_back("take " + path);
    fs::rename(path, FHold + "/" + std::to_string(Steps.size()));
    return {true, {}};
  }
  TRemoveResult RemoveFile(const std::string& path, const std::string&) override {
    Steps.push_back("take file " + path);
    fs::rename(path, FHold + "/" + std::to_string(Steps.size()));
    return {true, {}};
  }
  TRemoveResult ChangeFile(const std::string& path, const std::string&,
                           const TFileEdit& change) override {
    // A refusal returns before reading, writing or recording, so Steps never lists a refused
    // change.
    if (path == RefuseChangeOf) return {false, "refused for the test"};
    try {
      // The edit gets the file's current text and its result replaces it; an EGrendixError from
      // reading, editing or writing becomes a refusal carrying the error's message.
      test::WriteFile(path, change(test::ReadFile(path)));
    } catch (const EGrendixError& error) {
      return {false, error.what()};
    }
    Steps.push_back("change " + path);
    return {true, {}};
  }
  // Marks where each object's steps begin, so tests can check their grouping and order.
  void BeginObject(const std::string& key) override { Steps.push_back("object " + key); }

 private:
  std::string FHold;
};

struct TNoObserver : TScanObserver {};

// Scans HOME (policies below ROOT) and cleans every object found, as grendix-scan does.
struct TScanAndClean {
  TTempFolder Hold;
  TTextList Log;
  TNoObserver Observer;
  test::TFakeMachine Machine;
  TExtensionList List = TestList();
  TScanSession Session;
  // Members are built in declaration order: Hold exists before Remover takes its path, and Machine
  // and List before Session and the extension kind use them.
  TRecordingRemover Remover{Hold.Path()};

  TScanAndClean(const std::string& home, const std::string& root)
      : Machine(test::HomeMachine(home)),
        Session(Machine, {[] { return "d"; }, [] { return "t"; }, [] { return "w"; }}, Log,
                Observer) {
    Session.AddKind(std::make_unique<TBrowserExtensions>(List, Machine,
                                                         TBrowserScanPlaces{THomeChoice{}, root}));
    // The scan runs in the constructor, so Objects is complete before Clean is called and can be
    // inspected without cleaning.
    Session.Run();
  }
  std::vector<std::string> Clean() {
    std::vector<std::string> outcomes;
    for (TFoundObject& object : Session.Objects()) {
      // Objects are cleaned in the order found; each outcome reads "kind: removed" or "kind:
      // reason".
      const TRemoveResult& result = CleanObject(object, Remover, Session);
      outcomes.push_back(object.Kind + ": " + (result.Removed ? "removed" : result.Reason));
    }
    return outcomes;
  }
};

json ReadJson(const std::string& path) {
  // 1 << 20 is 1048576 bytes, the read limit used throughout these tests.
  return json::parse(ReadFile(path, 1 << 20));
}

// A Chromium profile as the browser leaves it: settings besides the extensions, both
// extensions in Preferences and signed in Secure Preferences.
struct TChromiumHome {
  TTempFolder Home, Root;
  std::string UserData = Home / ".config/chromium";
  std::string Profile = UserData + "/Default";
  std::string Policy = Root / "etc/chromium/policies/managed/corp.json";
  // The forcelist entry for Listed carries an update URL after a semicolon; Harmless is bare, and
  // HomepageLocation is an unrelated setting the clean must keep.
  std::string PolicyText = "{\n  \"ExtensionInstallForcelist\": [\n    \"" + Listed +
                           ";https://u.example/x.xml\",\n    \"" + Harmless +
                           "\"\n  ],\n  \"HomepageLocation\": \"https://example.org\"\n}\n";

  TChromiumHome() {
    test::WriteChromiumProfile(Profile, {{Listed, R"({"name":"Coupons","version":"5"})"},
                                         {Harmless, R"({"name":"Notes","version":"1"})"}});
    WriteText(Profile + "/Preferences",
              "{\"browser\":{\"window_placement\":{\"left\":10,\"zoom\":1.25}},"
              "\"extensions\":{\"pinned_extensions\":[\"" +
                  Harmless + "\"],\"settings\":{\"" + Listed + "\":{\"path\":\"" + Listed +
                  "/5\",\"location\":1},\"" + Harmless + "\":{\"path\":\"" + Harmless +
                  "/1\",\"location\":1}}},\"profile\":{\"name\":\"Ann \\u00e9\"}}");
    // Secure Preferences signs each extension's settings under protection.macs, with a homepage
    // MAC and super_mac beside them.
    WriteText(Profile + "/Secure Preferences",
              "{\"extensions\":{\"settings\":{\"" + Listed + "\":{\"state\":1},\"" + Harmless +
                  "\":{\"state\":1}}},\"protection\":{\"macs\":{\"extensions\":{\"settings\":{\"" +
                  Listed + "\":\"AA\",\"" + Harmless +
                  "\":\"BB\"}},\"homepage\":\"CC\"},\"super_mac\":\"DD\"}}");
    WriteText(Policy, PolicyText);
  }
};

TEST(BrowserClean, ChromiumPolicyThenFolderThenSettingsAndNothingElse) {
  TChromiumHome home;
  // Read before the scan and clean, so the expected files can be derived from the originals.
  const json preferences = ReadJson(home.Profile + "/Preferences");
  const json secure = ReadJson(home.Profile + "/Secure Preferences");
  TScanAndClean run(home.Home.Path(), home.Root.Path());
  const std::string folder = home.Profile + "/Extensions/" + Listed;
  EXPECT_EQ(run.Clean(), (std::vector<std::string>{"policy: removed", "extension: removed"}));
  // The policy is its own object, cleaned before the extension; the extension's folder is taken
  // before its two settings files are changed.
  EXPECT_EQ(run.Remover.Steps,
            (std::vector<std::string>{"object " + home.Policy, "change " + home.Policy,
                                      "object " + folder, "take " + folder,
                                      "change " + home.Profile + "/Preferences",
                                      "change " + home.Profile + "/Secure Preferences"}));

  // The other extension, its folder, its entries and signatures, and every other setting stay.
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(home.Profile + "/Extensions/" + Harmless + "/1.0_0/manifest.json"));
  json expected = preferences;
  expected["extensions"]["settings"].erase(Listed);
  EXPECT_EQ(ReadJson(home.Profile + "/Preferences"), expected);
  expected = secure;
  expected["extensions"]["settings"].erase(Listed);
  // Only Listed's state and its MAC go; the homepage MAC and super_mac are left as they were.
  expected["protection"]["macs"]["extensions"]["settings"].erase(Listed);
  EXPECT_EQ(ReadJson(home.Profile + "/Secure Preferences"), expected);
  // The policy file keeps its other entries, and its layout of lines.
  EXPECT_EQ(ReadFile(home.Policy, 1 << 20),
            "{\n  \"ExtensionInstallForcelist\": [\n    \"" + Harmless +
                "\"\n  ],\n  \"HomepageLocation\": \"https://example.org\"\n}\n");
  // The last log line reports the extension object by browser, profile and folder.
  EXPECT_EQ(run.Log[run.Log.Count() - 1], "Object removed -> Chromium, Default: " + folder);

  // Scanned again, nothing is left to find.
  TScanAndClean again(home.Home.Path(), home.Root.Path());
  // A fresh scan of the same files finds nothing, so both the policy entry and the extension are
  // gone.
  EXPECT_TRUE(again.Session.Objects().empty());
}

// A process that holds an fcntl lock on PATH until it is ended.
class TLockHolder {
 public:
  // The lock is taken in a child because POSIX record locks never conflict with the process that
  // holds them; the pipe makes the constructor wait until the child reports whether it got the
  // lock.
  explicit TLockHolder(const std::string& path) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    FPid = ::fork();
    if (FPid == 0) {
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      // l_start and l_len are zero from value initialisation, which locks the whole file.
      const char done = ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
      (void)::write(ready[1], &done, 1);
      ::pause();
      ::_exit(0);
    }
    char done = 0;
    EXPECT_EQ(::read(ready[0], &done, 1), 1);
    EXPECT_EQ(done, 'y');
    ::close(ready[0]);
    ::close(ready[1]);
  }
  // Killing and reaping the child drops its lock at the end of the loop iteration that created the
  // holder.
  ~TLockHolder() {
    ::kill(FPid, SIGKILL);
    ::waitpid(FPid, nullptr, 0);
  }

 private:
  pid_t FPid = -1;
};

// A process number nobody has: a child that has been waited for.
pid_t EndedProcess() {
  // The child exits at once and is reaped, so the returned number no longer belongs to a live
  // process.
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

std::string HostName() {
  // A zeroed buffer and a size one short keep the name terminated even when it is truncated.
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

TEST(BrowserClean, NothingChangesWhileTheBrowserRunsOnTheProfile) {
  const std::string self = std::to_string(::getpid());
  const std::string ended = std::to_string(EndedProcess());
  struct TCase {
    const char* Name;
    std::string SingletonLock;  // Chromium's link target; empty: none
    bool Runs;
  };
  // Running is expected only when the SingletonLock target names this host and a live process,
  // here the test itself; an ended process, another host or no link means not running.
  const TCase cases[] = {
      {"this host, live process", HostName() + "-" + self, true},
      {"this host, ended process", HostName() + "-" + ended, false},
      {"another host", "elsewhere.example-" + self, false},
      {"no lock", "", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TChromiumHome home;
    if (!c.SingletonLock.empty())
      fs::create_symlink(c.SingletonLock, home.UserData + "/SingletonLock");
    const std::string preferences = ReadFile(home.Profile + "/Preferences", 1 << 20);
    TScanAndClean run(home.Home.Path(), home.Root.Path());
    const std::vector<std::string> outcomes = run.Clean();
    // The policy is the machine's, not the profile's: it goes either way.
    EXPECT_EQ(outcomes[0], "policy: removed");
    // While running, the extension's clean is refused naming Chromium, and neither its folder nor
    // Preferences changes.
    EXPECT_EQ(outcomes[1], c.Runs ? "extension: close Chromium first" : "extension: removed");
    EXPECT_EQ(fs::exists(home.Profile + "/Extensions/" + Listed), c.Runs);
    EXPECT_EQ(ReadFile(home.Profile + "/Preferences", 1 << 20) == preferences, c.Runs);
  }

  // Firefox: the profile's .parentlock held by another process, or its lock link naming a live
  // process.
  for (const std::string how : {"fcntl", "link", "ended", "none"}) {
    SCOPED_TRACE(how);
    TTempFolder home;
    const std::string profile = test::WriteFirefoxProfile(
        home / ".mozilla/firefox", "x.default-esr",
        {R"({"id":"helper@evil.example","type":"extension","location":"app-profile"})"});
    WriteText(profile + "/extensions/helper@evil.example.xpi", "PK");
    std::optional<TLockHolder> holder;
    // fcntl: a child holds a write lock on .parentlock; link: the lock link names this test's own
    // process; ended: it names a reaped one; none: no lock at all.
    if (how == "fcntl") holder.emplace(profile + "/.parentlock");
    if (how == "link") fs::create_symlink("127.0.1.1:+" + self, profile + "/lock");
    if (how == "ended") fs::create_symlink("127.0.1.1:+" + ended, profile + "/lock");
    TScanAndClean run(home.Path(), home / "root");
    // Only the held lock and the live process count as running.
    const bool runs = how == "fcntl" || how == "link";
    EXPECT_EQ(run.Clean(), std::vector<std::string>{runs ? "extension: close Firefox first"
                                                         : "extension: removed"});
    EXPECT_EQ(fs::exists(profile + "/extensions/helper@evil.example.xpi"), runs);
  }
}

TEST(BrowserClean, FirefoxAddOnLeavesTheOtherAddOnsAndTheirFiles) {
  TTempFolder home;
  // Three add-ons: an active one not on the list, the listed helper whose entry has an unrelated
  // path, and a dictionary with the same location.
  const std::string profile = test::WriteFirefoxProfile(
      home / ".mozilla/firefox", "x.default-esr",
      {R"({"id":"ok@example","type":"extension","location":"app-profile","active":true})",
       R"({"id":"helper@evil.example","type":"extension","location":"app-profile",
           "path":"/nowhere"})",
       R"({"id":"de@dictionaries","type":"dictionary","location":"app-profile"})"});
  WriteText(profile + "/extensions/helper@evil.example.xpi", "PK");
  WriteText(profile + "/extensions/ok@example.xpi", "PK");
  const json before = ReadJson(profile + "/extensions.json");
  TScanAndClean run(home.Path(), home / "root");
  EXPECT_EQ(run.Clean(), std::vector<std::string>{"extension: removed"});
  // The package is a file, taken as one; then the add-on's entry.
  const std::string package = profile + "/extensions/helper@evil.example.xpi";
  // The .xpi in the profile's extensions folder is taken with RemoveFile, not the entry's /nowhere
  // path, and only then is extensions.json changed.
  EXPECT_EQ(run.Remover.Steps,
            (std::vector<std::string>{"object " + package, "take file " + package,
                                      "change " + profile + "/extensions.json"}));
  EXPECT_FALSE(fs::exists(package));
  EXPECT_TRUE(fs::exists(profile + "/extensions/ok@example.xpi"));
  json expected = before;
  // The helper is the second entry of addons, so index 1 is the only one erased.
  expected["addons"].erase(1);
  EXPECT_EQ(ReadJson(profile + "/extensions.json"), expected);
}

// What a user's own files name outside the browser's folder is reported, never taken: a Firefox
// profile profiles.ini places elsewhere, and an unpacked extension's absolute path.
TEST(BrowserClean, WhatSettingsNameOutsideTheBrowsersFolderIsLeftInPlace) {
  TTempFolder home;
  const std::string elsewhere = home / "elsewhere/profile";
  test::WriteFirefoxProfile(
      home / "elsewhere", "profile",
      {R"({"id":"helper@evil.example","type":"extension","location":"app-profile"})"});
  WriteText(elsewhere + "/extensions/helper@evil.example.xpi", "PK");
  // IsRelative=0 with an absolute Path puts the profile outside .mozilla/firefox.
  WriteText(home / ".mozilla/firefox/profiles.ini",
            "[Profile0]\nName=moved\nIsRelative=0\nPath=" + elsewhere + "\n");
  const std::string extensions = ReadFile(elsewhere + "/extensions.json", 1 << 20);

  TChromiumHome chromium;
  const std::string unpacked = chromium.Home / "vendor/app";
  fs::create_directories(unpacked);
  // Location 4 with an absolute path names an unpacked extension outside the profile.
  WriteText(chromium.Profile + "/Preferences", "{\"extensions\":{\"settings\":{\"" + Listed +
                                                   "\":{\"path\":\"" + unpacked +
                                                   "\",\"location\":4}}}}");
  // Without the policy file the extension is the only Chromium object found.
  fs::remove(chromium.Policy);

  TScanAndClean firefox(home.Path(), home / "root");
  ASSERT_EQ(firefox.Session.Objects().size(), 1u);
  // The add-on is still found, but its clean is refused naming the browser's folder, and neither
  // its entry nor its package changes.
  EXPECT_EQ(firefox.Clean(), std::vector<std::string>{"extension: the profile lies outside " +
                                                      home / ".mozilla/firefox"});
  EXPECT_EQ(ReadFile(elsewhere + "/extensions.json", 1 << 20), extensions);
  EXPECT_TRUE(fs::exists(elsewhere + "/extensions/helper@evil.example.xpi"));

  TScanAndClean run(chromium.Home.Path(), chromium.Root.Path());
  ASSERT_EQ(run.Session.Objects().size(), 1u);
  const std::vector<std::string>& details = run.Session.Objects()[0].Details;
  EXPECT_NE(
      std::find(details.begin(), details.end(),
                "Loaded from: " + unpacked + " (outside the profile: a clean leaves it in place)"),
      details.end());
  run.Clean();
  EXPECT_TRUE(fs::exists(unpacked));
  // The clean may change settings but never takes anything, so no step mentions take.
  for (const std::string& step : run.Remover.Steps)
    EXPECT_EQ(step.find("take"), std::string::npos) << step;
}

TEST(BrowserClean, AStepRefusedEndsTheObjectThereWithItsReason) {
  {
    // A settings file the remover may not change: the folder is taken (the quarantine gives it
    // back), the object is reported as not removed.
    TChromiumHome home;
    TScanAndClean run(home.Home.Path(), home.Root.Path());
    // The last change, of Secure Preferences, is refused after the folder was already taken and
    // Preferences changed.
    run.Remover.RefuseChangeOf = home.Profile + "/Secure Preferences";
    EXPECT_EQ(run.Clean(),
              (std::vector<std::string>{"policy: removed", "extension: refused for the test"}));
    EXPECT_EQ(run.Log[run.Log.Count() - 1],
              "Object not removed -> Chromium, Default: " + home.Profile + "/Extensions/" + Listed +
                  " (refused for the test)");
  }
  {
    // A policy file that is no longer JSON when the clean comes: it stays as it is.
    TChromiumHome home;
    TScanAndClean run(home.Home.Path(), home.Root.Path());
    // Rewritten after the scan, so the object was found in a valid file and fails only at the
    // clean.
    WriteText(home.Policy, "{\"ExtensionInstallForcelist\":[");
    const std::vector<std::string> outcomes = run.Clean();
    // The text is 30 bytes long: brace 1, the quoted key 27, colon and bracket 2, so it ends at
    // byte 30 where a value should follow.
    EXPECT_EQ(outcomes[0],
              "policy: cannot change " + home.Policy +
                  ": not valid JSON: the text ends where a value should be at byte 30");
    // A failed change leaves the file byte for byte as it was.
    EXPECT_EQ(ReadFile(home.Policy, 1 << 20), "{\"ExtensionInstallForcelist\":[");
  }
}

// Scans MACHINE's policies and cleans each policy found; gives "Location: outcome" lines.
std::vector<std::string> CleanPolicies(TMachine& machine, const TExtensionList& list,
                                       TRecordingRemover& remover) {
  // Examines the machine directly, without a session; the sink keeps every found object for
  // cleaning.
  TBrowserExtensions kind(list, machine);
  struct : TFoundSink {
    std::vector<TFoundObject> Objects;
    void Examining(const std::string&) override {}
    void Found(TFoundObject object) override { Objects.push_back(std::move(object)); }
  } sink;
  kind.Examine(0, sink);
  std::vector<std::string> outcomes;
  for (const TFoundObject& object : sink.Objects) {
    // Cleaned without a session, each outcome labelled by the object's location.
    const TRemoveResult result = CleanBrowserObject(object, remover);
    outcomes.push_back(object.Location + ": " + (result.Removed ? "removed" : result.Reason));
  }
  return outcomes;
}

TEST(BrowserClean, RegistryPoliciesOfAWindowsInstallationAndAWinePrefix) {
  // An ID listed only for Edge, so it can be found only through an Edge policy.
  const std::string edgeOnly(32, 'f');
  TTextList lines;
  lines.SetText(Listed + "=chrome;Coupon Tab;adware;test\n" + edgeOnly +
                "=edge;Helper;adware;test\n");
  const TExtensionList list(lines);
  const std::string forcelist = "Policies\\Google\\Chrome\\ExtensionInstallForcelist";
  {
    test::TTargetTree tree;
    // The machine hive's forcelist has Harmless first and Listed last, plus an external install
    // key for Listed under WOW6432Node.
    tree.Software(true, {{"S-1-5-21-1-1001", "C:\\Users\\ann"}}, [&](test::THiveBuilder& hive) {
      hive.SetString(forcelist, "1", Harmless);
      hive.SetString(forcelist, "2", Listed + ";https://u.example");  // the last: it can go
      hive.SetString("WOW6432Node\\Google\\Chrome\\Extensions\\" + Listed, "update_url",
                     "https://u.example");
    });
    // ann's hive has Listed before Harmless, and an Edge ExtensionSettings JSON naming edgeOnly
    // beside HomepageLocation.
    tree.NtUser("Users/ann", [&](test::THiveBuilder& hive) {
      hive.SetString("Software\\" + forcelist, "1", Listed);  // more after it: it stays
      hive.SetString("Software\\" + forcelist, "2", Harmless);
      hive.SetString("Software\\Policies\\Microsoft\\Edge", "ExtensionSettings",
                     "{\"" + edgeOnly + "\":{\"installation_mode\":\"force_installed\"}}");
      hive.SetString("Software\\Policies\\Microsoft\\Edge", "HomepageLocation", "https://e");
    });
    TTempFolder hold;
    TRecordingRemover remover(hold.Path());
    {
      // Scoped so this target is gone before the same tree is opened again.
      std::unique_ptr<TTarget> target = TTarget::OpenWindows(tree.Path());
      EXPECT_EQ(
          CleanPolicies(*target, list, remover),
          (std::vector<std::string>{
              "Google Chrome ExtensionInstallForcelist " + Listed + ": HKLM\\SOFTWARE\\" +
                  forcelist + ": removed",
              "Google Chrome external install " + Listed +
                  ": HKLM\\SOFTWARE\\WOW6432Node\\Google\\Chrome\\Extensions\\" + Listed +
                  ": removed",
              "Google Chrome ExtensionInstallForcelist " + Listed + ": HKCU\\Software\\" +
                  forcelist +
                  " (ann): removing an entry from the middle of a registry list is not supported "
                  "yet",
              "Microsoft Edge ExtensionSettings " + edgeOnly +
                  ": HKCU\\Software\\Policies\\Microsoft\\Edge (ann): removed"}));
      EXPECT_EQ(remover.Steps.size(), 3u);  // each a change of its hive
    }
    // Opened again: what stays is the entry that could not go, and everything else.
    std::unique_ptr<TTarget> target = TTarget::OpenWindows(tree.Path());
    TRecordingRemover again(hold.Path());
    // Only the HKCU middle entry, which could not be removed, is found on the second scan.
    EXPECT_EQ(CleanPolicies(*target, list, again).size(), 1u);
    std::unique_ptr<SystemFolders> values = target->Folders(0, rb64);
    EXPECT_EQ(values->RegistryString(rrLocalMachine, "SOFTWARE\\" + forcelist, "1"), Harmless);
    // The deleted value reads back as an empty string.
    EXPECT_EQ(values->RegistryString(rrLocalMachine, "SOFTWARE\\" + forcelist, "2"), "");
    // The Edge setting beside the removed ExtensionSettings entry is kept.
    EXPECT_EQ(values->RegistryString(rrCurrentUser, "Software\\Policies\\Microsoft\\Edge",
                                     "HomepageLocation"),
              "https://e");
  }
  {
    test::TTargetTree tree;
    tree.Folders({"drive_c/users/ann/AppData/Roaming"});
    // The number after each key header is kept as given; the Wine key is an unrelated entry that
    // must remain.
    tree.WineRegistry("ann",
                      "[Software\\\\Policies\\\\Google\\\\Chrome\\\\"
                      "ExtensionInstallForcelist] 1797176843\n\"1\"=\"" +
                          Listed + "\"\n\n[Software\\\\Google\\\\Chrome\\\\Extensions\\\\" +
                          Listed +
                          "] 1797176843\n\"update_url\"=\"https://u.example\"\n"
                          "\n[Software\\\\Wine] 1797176843\n\"A\"=\"b\"\n");
    TTempFolder hold;
    TRecordingRemover remover(hold.Path());
    {
      std::unique_ptr<TTarget> target = TTarget::OpenWine(tree.Path());
      // In this prefix the external install is reported under SOFTWARE\Google, with no
      // WOW6432Node.
      EXPECT_EQ(CleanPolicies(*target, list, remover),
                (std::vector<std::string>{"Google Chrome ExtensionInstallForcelist " + Listed +
                                              ": HKLM\\SOFTWARE\\" + forcelist + ": removed",
                                          "Google Chrome external install " + Listed +
                                              ": HKLM\\SOFTWARE\\Google\\Chrome\\Extensions\\" +
                                              Listed + ": removed"}));
    }
    // The file no longer mentions Listed anywhere, yet the unrelated Wine key keeps its header and
    // value.
    const std::string after = ReadFile(tree / "system.reg", 1 << 20);
    EXPECT_EQ(after.find(Listed), std::string::npos) << after;
    EXPECT_NE(after.find("[Software\\\\Wine] 1797176843\n\"A\"=\"b\""), std::string::npos) << after;
    std::unique_ptr<TTarget> target = TTarget::OpenWine(tree.Path());
    TRecordingRemover again(hold.Path());
    // Reopened, the prefix has no listed entries left to find.
    EXPECT_TRUE(CleanPolicies(*target, list, again).empty());
  }
}

}  // namespace
}  // namespace grendix
