#include "update/UpdateCheck.h"

#include "core/Branding.h"
#include "core/Errors.h"
#include "core/MessageBoxes.h"
#include "platform/ShellOpen.h"
#include "update/QueueHandOver.h"
#include "update/SetupSignature.h"
#include "update/UpdateView.h"

#include "support/TempFolder.h"
#include "update/LocalServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <deque>
#include <filesystem>
#include <set>

namespace grendix {
namespace {

using ::grendix::test::ReadFile;
using ::grendix::test::TTempFolder;
using test::TLocalServer;
using test::TSilentServer;

constexpr const char* kHost = "update.test";
const std::string kInitialTopAdware = "Top Adware\r\n1.\r\n2.\r\n3.\r\n4.\r\n5.\r\n";

// The welcome page's update area as the window would show it, as it starts.
class TScriptedView : public TUpdateView {
 public:
  void SetUpdateTimerEnabled(bool enabled) override { UpdateTimerEnabled = enabled; }
  void SetUpdateEnabled(bool enabled) override { UpdateEnabled = enabled; }
  void SetScanNowEnabled(bool enabled) override { ScanNowEnabled = enabled; }
  void SetUpdateProgressMarquee(bool marquee) override { ProgressMarquee = marquee; }
  void SetUpdateProgressVisible(bool visible) override { ProgressVisible = visible; }
  void SetUpdateProgressMax(int max) override { ProgressMax = max; }
  void SetUpdateProgressPosition(int position) override {
    ProgressPosition = position;
    Bars.emplace_back(ProgressMax, position);
  }
  void SetDatabaseVersion(const std::string& text) override { DatabaseVersion = text; }
  void SetDatabaseVersionVisible(bool visible) override { DatabaseVersionVisible = visible; }
  void SetTopAdware(const std::string& text) override { TopAdware = text; }
  void SetUpdateFailure(const std::string& text) override { Failure = text; }
  void CloseMainWindow() override { Closed = true; }

  // The state of the update area's table, or "mixed" for a look that is in none. "asking" is
  // idle with Update unavailable, while a question or notice of the check is open.
  std::string State() const {
    if (UpdateEnabled && ScanNowEnabled && DatabaseVersionVisible && !ProgressVisible)
      return "idle";
    if (!UpdateEnabled && ScanNowEnabled && DatabaseVersionVisible && !ProgressVisible)
      return "asking";
    if (!UpdateEnabled && !ScanNowEnabled && !DatabaseVersionVisible && ProgressVisible) {
      return ProgressMarquee ? "checking" : "checking-bar";
    }
    if (!UpdateEnabled && ScanNowEnabled && DatabaseVersionVisible && ProgressVisible &&
        !ProgressMarquee)
      return "downloading";
    return "mixed";
  }

  bool UpdateTimerEnabled = true, UpdateEnabled = true, ScanNowEnabled = true;
  bool ProgressMarquee = false, ProgressVisible = false, DatabaseVersionVisible = true,
       Closed = false;
  int ProgressMax = 100, ProgressPosition = 50;
  std::vector<std::pair<int, int>> Bars;
  std::string DatabaseVersion = "1.0.2014";
  std::string TopAdware = kInitialTopAdware;
  std::string Failure;  // the welcome page's line about a failed check
};

struct TShownBox {
  std::string Text, Caption;
  unsigned Flags;
  std::string StateThen;
};

class TAnsweringBoxes : public TMessageBoxes {
 public:
  explicit TAnsweringBoxes(const TScriptedView& view) : FView(view) {}
  int Show(const std::string& text, const std::string& caption, unsigned flags) override {
    Shown.push_back({text, caption, flags, FView.State()});
    if (WhileOpen) WhileOpen();
    if (Answers.empty()) return IDNO;
    int answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  std::deque<int> Answers;
  std::vector<TShownBox> Shown;
  std::function<void()> WhileOpen;  // what the user does while a box is on screen

 private:
  const TScriptedView& FView;
};

class TRecordingShell : public TShellOpen {
 public:
  explicit TRecordingShell(const TScriptedView& view) : FView(view) {}
  void Open(const std::string& path) override {
    Opened.push_back(path);
    BytesThen = ReadFile(path);
    StateThen = FView.State();
  }
  std::vector<std::string> Opened;
  std::string BytesThen, StateThen;

 private:
  const TScriptedView& FView;
};

const char* const kQuestion = "New program version is available, do you wish to update now?";

class UpdateCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
    FWeb = new TTempFolder;
    std::filesystem::create_directories(*FWeb / "updr2");
    std::filesystem::create_directories(*FWeb / "downloads");
    FServer = new TLocalServer(test::StaticServerCommand(FWeb->Path()), test::kStaticServerPort);
    FKeys = NewKeyPair();
  }
  static void TearDownTestSuite() {
    delete FServer;
    delete FWeb;
  }

  void SetUp() override {
    std::filesystem::remove(*FWeb / "updr2/infoT.txt");
    std::filesystem::remove(*FWeb / "downloads/GrendixSetup.exe");
  }

  static void Publish(const std::string& info, const std::string* setup = nullptr) {
    FWeb->Write("updr2/infoT.txt", info);
    if (setup) FWeb->Write("downloads/GrendixSetup.exe", *setup);
  }

  // The services of a check against the fixture's server, with SETTINGSFOLDER.
  TUpdateServices Services(std::function<std::string()> settingsFolder) {
    TUpdateServices services;
    services.HandOver = &FHandOver;
    services.Transports = NewCurlTransport;
    services.Boxes = &FBoxes;
    services.Shell = &FShell;
    services.SettingsFolder = std::move(settingsFolder);
    services.Host = kHost;
    services.PublisherKey = ToBase64(FKeys.PublicKey);
    services.ConnectTo = FServer->ConnectTo(kHost);
    return services;
  }

  // The files in the settings folder.
  std::set<std::string> SettingsFiles() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FSettings.Path()))
      names.insert(entry.path().filename().string());
    return names;
  }

  // Runs a check from the Update button until both downloads have ended.
  void RunCheck() {
    FCheck.UpdatePressed();
    ASSERT_TRUE(FHandOver.PumpUntil(
        [&] { return !FCheck.infoFetch.ActiveThread() && !FCheck.setupFetch.ActiveThread(); }));
  }

  static TTempFolder* FWeb;
  static TLocalServer* FServer;
  static TKeyPair FKeys;
  TTempFolder FSettings;
  TQueueHandOver FHandOver;
  TScriptedView FView;
  TAnsweringBoxes FBoxes{FView};
  TRecordingShell FShell{FView};
  TUpdateCheck FCheck{FView, Services([this] { return FSettings.Path() + "/"; })};
};

TTempFolder* UpdateCheckTest::FWeb = nullptr;
TLocalServer* UpdateCheckTest::FServer = nullptr;
TKeyPair UpdateCheckTest::FKeys;

TEST(UpdateCheckSetupTest, ComponentsCarryTheirDesignValuesAndTheHandedInHost) {
  TQueueHandOver handOver;
  TScriptedView view;
  TAnsweringBoxes boxes(view);
  TRecordingShell shell(view);
  TUpdateServices services;
  services.HandOver = &handOver;
  services.Transports = NewCurlTransport;
  services.Boxes = &boxes;
  services.Shell = &shell;
  services.SettingsFolder = [] { return std::string("/nowhere/"); };
  services.Host = "updates.example.org";
  services.ConnectTo = "updates.example.org:80:127.0.0.1:8080";

  TUpdateCheck check(view, services);
  EXPECT_EQ(check.infoFetch.URL, "http://updates.example.org/updr2/infoT.txt");
  EXPECT_EQ(check.setupFetch.URL, "http://updates.example.org/downloads/GrendixSetup.exe");
  EXPECT_EQ(check.infoFetch.ConnectTo, services.ConnectTo);
  EXPECT_EQ(check.setupFetch.ConnectTo, services.ConnectTo);
  EXPECT_TRUE(check.infoFetch.WaitThread);
  EXPECT_FALSE(check.infoFetch.BinaryData);
  EXPECT_TRUE(check.infoFetch.OnDoneString && check.infoFetch.OnError &&
              check.infoFetch.OnProgress);
  EXPECT_FALSE(check.infoFetch.OnDoneFile);
  EXPECT_FALSE(check.setupFetch.WaitThread);
  EXPECT_TRUE(check.setupFetch.BinaryData);
  EXPECT_TRUE(check.setupFetch.OnDoneFile && check.setupFetch.OnError &&
              check.setupFetch.OnProgress);
  EXPECT_FALSE(check.setupFetch.OnDoneString);
  EXPECT_EQ(check.infoFetch.Agent, "Morvath HTTPFetch");
  EXPECT_FALSE(check.infoFetch.UseCache || check.setupFetch.UseCache);
  EXPECT_EQ(check.infoFetch.Limits.MaxBodySize, 1024u * 1024u);
  EXPECT_EQ(check.setupFetch.Limits.MaxBodySize, kMaxSetupSize);
}

// What the info text does to the welcome page when no setup download follows.
struct TInfoCase {
  const char* Name;
  std::string Info;
  int Answer;                   // to the update question, if one comes
  bool Asks;                    // whether the update question comes
  std::string DatabaseVersion;  // afterwards
  std::string TopAdware;        // afterwards
};

class InfoTextTest : public UpdateCheckTest, public ::testing::WithParamInterface<TInfoCase> {};

TEST_P(InfoTextTest, FillsTheWelcomePage) {
  const TInfoCase& c = GetParam();
  Publish(c.Info);
  FBoxes.Answers = {c.Answer};
  RunCheck();

  EXPECT_EQ(FView.DatabaseVersion, c.DatabaseVersion);
  EXPECT_EQ(FView.TopAdware, c.TopAdware);
  EXPECT_EQ(FView.State(), "idle");
  EXPECT_TRUE(FShell.Opened.empty());
  EXPECT_FALSE(FView.Closed);
  if (!c.Asks) {
    EXPECT_TRUE(FBoxes.Shown.empty());
    return;
  }
  ASSERT_EQ(FBoxes.Shown.size(), 1u);
  EXPECT_EQ(FBoxes.Shown[0].Text, kQuestion);
  EXPECT_EQ(FBoxes.Shown[0].Caption, ApplicationTitle);
  EXPECT_EQ(FBoxes.Shown[0].Flags, MB_YESNO | MB_ICONQUESTION);
  // While the question is on screen the area looks idle, but Update is not available.
  EXPECT_EQ(FBoxes.Shown[0].StateThen, "asking");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, InfoTextTest,
    ::testing::Values(
        TInfoCase{"SameDate", "27.8.2014\r\nsig\r\nTop Adware\r\n1. Bar\r\n", IDNO, false,
                  "27.8.2014", "Top Adware\r\n1. Bar\r\n"},
        TInfoCase{"LineFeedsOnly", "27.8.2014\nsig\nTop Adware\n1. Bar", IDNO, false, "27.8.2014",
                  "Top Adware\r\n1. Bar\r\n"},
        TInfoCase{"LoneCarriageReturns", "27.8.2014\rsig\rTop Adware\r1. Bar\r", IDNO, false,
                  "27.8.2014", "Top Adware\r\n1. Bar\r\n"},
        TInfoCase{"LeadingZeroInMonth", "27.08.2014\r\nsig\r\nNews\r\n", IDNO, true, "27.08.2014",
                  "News\r\n"},
        TInfoCase{"TrailingSpace", "27.8.2014 \r\nsig\r\nNews\r\n", IDNO, true, "27.8.2014 ",
                  "News\r\n"},
        TInfoCase{"OlderDate", "1.1.2013\r\nsig\r\nNews\r\n", IDNO, true, "1.1.2013", "News\r\n"},
        TInfoCase{"ExactlyTwoLines", "27.8.2014\r\nsig\r\n", IDNO, false, "27.8.2014", ""},
        TInfoCase{"NulEndsTheText", std::string("27.8.2014\r\nsig\r\nA\0B\r\nC\r\n", 20), IDNO,
                  false, "27.8.2014", "A\r\n"},
        // Too short for a version and a signature: handled as a failed download.
        TInfoCase{"OneLine", "2.2.2020\r\n", IDYES, false, "1.0.2014", kInitialTopAdware},
        TInfoCase{"EmptyBody", "", IDYES, false, "1.0.2014", kInitialTopAdware},
        // An info text of up to 1 MiB is taken; a longer one is a failed download.
        TInfoCase{"OneMebibyte", "27.8.2014\r\nsig\r\n" + std::string(1048576 - 16, 'x'), IDNO,
                  false, "27.8.2014", std::string(1048576 - 16, 'x') + "\r\n"},
        TInfoCase{"OverOneMebibyte", "2.2.2020\r\nsig\r\n" + std::string(1048576 - 15 + 1, 'x'),
                  IDYES, false, "1.0.2014", kInitialTopAdware}),
    [](const ::testing::TestParamInfo<TInfoCase>& info) { return info.param.Name; });

TEST_F(UpdateCheckTest, ProgressTurnsTheMarqueeIntoABar) {
  const std::string info = "27.8.2014\r\nsig\r\n" + std::string(9000, 'x') + "\r\n";
  Publish(info);
  RunCheck();
  ASSERT_FALSE(FView.Bars.empty());
  for (const auto& [max, position] : FView.Bars) EXPECT_EQ(max, static_cast<int>(info.size()));
  EXPECT_EQ(FView.Bars.back().second, static_cast<int>(info.size()));
  EXPECT_FALSE(FView.ProgressMarquee);
}

TEST_F(UpdateCheckTest, AnsweringNoAndCheckingAgainAsksAgain) {
  Publish("3.3.2015\r\nsig\r\nNews\r\n");
  RunCheck();
  EXPECT_EQ(FView.State(), "idle");
  Publish("4.4.2015\r\nsig\r\nMore news\r\n");
  RunCheck();
  ASSERT_EQ(FBoxes.Shown.size(), 2u);
  EXPECT_EQ(FView.DatabaseVersion, "4.4.2015");
  EXPECT_EQ(FView.TopAdware, "More news\r\n");
}

// A server that takes the connection and never answers keeps a check running until the test
// closes it, which resets the waiting connection, or until the idle time-out.
TEST_F(UpdateCheckTest, TheTimerStartsOneCheckAndAFailedOneShowsNothing) {
  TSilentServer silent;
  FCheck.infoFetch.ConnectTo = silent.ConnectTo(kHost);
  FCheck.UpdateTimerFired();
  EXPECT_FALSE(FView.UpdateTimerEnabled);
  EXPECT_EQ(FView.State(), "checking");
  // A second start while the check runs changes nothing.
  FCheck.UpdatePressed();
  THTTPFetchThread* running = FCheck.infoFetch.ActiveThread();
  ASSERT_NE(running, nullptr);

  EXPECT_EQ(FCheck.infoFetch.ActiveThread(), running);
  silent.Close();
  ASSERT_TRUE(FHandOver.PumpUntil([&] { return !FCheck.infoFetch.ActiveThread(); }));
  EXPECT_EQ(FView.State(), "idle");
  EXPECT_EQ(FView.DatabaseVersion, "1.0.2014");
  EXPECT_EQ(FView.TopAdware, kInitialTopAdware);
  EXPECT_TRUE(FBoxes.Shown.empty());
  EXPECT_EQ(FView.Failure, "");
}

// A check the user asked for says so on the welcome page when the server cannot be reached; the
// start-up check stays silent, and the next check takes the line away as it starts.
struct TFailureCase {
  const char* Name;
  bool Pressed;
  bool Reachable;
  std::string Line;
};

class UpdateFailureTest : public UpdateCheckTest,
                          public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(UpdateFailureTest, ShowsOneLineOnlyForTheUsersCheck) {
  const TFailureCase& c = GetParam();
  Publish("27.8.2014\r\nsig\r\nNews\r\n");
  FView.Failure = "an earlier check's line";
  // Nothing listens on port 1 of the loopback: the connection is refused at once.
  if (!c.Reachable) FCheck.infoFetch.ConnectTo = std::string(kHost) + ":80:127.0.0.1:1";
  if (c.Pressed)
    FCheck.UpdatePressed();
  else
    FCheck.UpdateTimerFired();
  EXPECT_EQ(FView.Failure, "");
  ASSERT_TRUE(FHandOver.PumpUntil([&] { return !FCheck.infoFetch.ActiveThread(); }));
  EXPECT_EQ(FView.Failure, c.Line);
  EXPECT_EQ(FView.State(), "idle");
  EXPECT_TRUE(FBoxes.Shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateFailureTest,
    ::testing::Values(TFailureCase{"PressedUnreachable", true, false, kUpdateFailure},
                      TFailureCase{"StartUpUnreachable", false, false, ""},
                      TFailureCase{"PressedReached", true, true, ""}),
    [](const ::testing::TestParamInfo<TFailureCase>& info) { return info.param.Name; });

TEST_F(UpdateCheckTest, ASignedSetupIsStartedAndTheWindowCloses) {
  const std::string setup = "#!/bin/sh\necho setup\n" + std::string(20000, '\x7f');
  Publish("1.9.2015\r\n" + SignSetup(setup, FKeys.SecretKey) + "\r\nNews\r\n", &setup);
  FBoxes.Answers = {IDYES};
  RunCheck();

  ASSERT_EQ(FShell.Opened, std::vector<std::string>{FCheck.SetupPath()});
  EXPECT_EQ(FShell.BytesThen, setup);
  // A name of its own in the settings folder, readable by this user only.
  const std::string prefix = FSettings.Path() + "/GrendixSetup-";
  EXPECT_TRUE(FCheck.SetupPath().starts_with(prefix) && FCheck.SetupPath().ends_with(".deb"))
      << FCheck.SetupPath();
  EXPECT_EQ(SettingsFiles().size(), 1u);
  struct stat info {};
  ASSERT_EQ(::stat(FCheck.SetupPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Scan Now stays usable during the setup download; Update does not.
  EXPECT_EQ(FShell.StateThen, "downloading");
  EXPECT_TRUE(FView.Closed);
  EXPECT_EQ(FBoxes.Shown.size(), 1u);
}

// Setups that must not start: each is deleted, the area goes idle and the user is told.
struct TRefusedCase {
  const char* Name;
  bool ServeSetup;
  // The signature line made from the served setup, the secret key and another key's secret.
  std::function<std::string(const std::string&, const std::string&, const std::string&)> Line2;
};

class RefusedSetupTest : public UpdateCheckTest,
                         public ::testing::WithParamInterface<TRefusedCase> {};

TEST_P(RefusedSetupTest, IsDeletedAndNotStarted) {
  const std::string setup = "#!/bin/sh\necho setup\n";
  const std::string otherSecret = NewKeyPair().SecretKey;
  Publish("1.9.2015\r\n" + GetParam().Line2(setup, FKeys.SecretKey, otherSecret) + "\r\nNews\r\n",
          GetParam().ServeSetup ? &setup : nullptr);
  FBoxes.Answers = {IDYES};
  RunCheck();

  EXPECT_TRUE(FShell.Opened.empty());
  EXPECT_FALSE(FView.Closed);
  EXPECT_TRUE(SettingsFiles().empty());
  EXPECT_EQ(FView.State(), "idle");
  ASSERT_EQ(FBoxes.Shown.size(), 2u);
  EXPECT_EQ(FBoxes.Shown[1].Caption, ApplicationTitle);
  EXPECT_EQ(FBoxes.Shown[1].Flags, MB_OK | MB_ICONINFORMATION);
  // Update is not available while the notice is open.
  EXPECT_EQ(FBoxes.Shown[1].StateThen, "asking");
}

INSTANTIATE_TEST_SUITE_P(
    Setups, RefusedSetupTest,
    ::testing::Values(
        TRefusedCase{"SignatureOfOtherBytes", true,
                     [](auto&, auto& secret, auto&) { return SignSetup("other", secret); }},
        TRefusedCase{"SignedWithAnotherKey", true,
                     [](auto& setup, auto&, auto& other) { return SignSetup(setup, other); }},
        TRefusedCase{"NotBase64", true, [](auto&, auto&, auto&) { return "sig!"; }},
        TRefusedCase{"NoSignature", true, [](auto&, auto&, auto&) { return ""; }}),
    [](const ::testing::TestParamInfo<TRefusedCase>& info) { return info.param.Name; });

TEST_F(UpdateCheckTest, AFailedSetupDownloadGoesBackToIdleQuietly) {
  TSilentServer silent;
  FCheck.setupFetch.ConnectTo = silent.ConnectTo(kHost);
  Publish("1.9.2015\r\nsig\r\nNews\r\n");
  FBoxes.Answers = {IDYES};
  FCheck.UpdatePressed();
  ASSERT_TRUE(FHandOver.PumpUntil([&] { return FCheck.setupFetch.ActiveThread() != nullptr; }));
  EXPECT_EQ(FView.State(), "downloading");
  silent.Close();
  ASSERT_TRUE(FHandOver.PumpUntil([&] { return !FCheck.setupFetch.ActiveThread(); }));
  EXPECT_EQ(FView.State(), "idle");
  EXPECT_EQ(FView.Failure, kUpdateFailure);
  EXPECT_EQ(FBoxes.Shown.size(), 1u);
  EXPECT_EQ(FView.DatabaseVersion, "1.9.2015");
  EXPECT_TRUE(SettingsFiles().empty());
}

TEST_F(UpdateCheckTest, AMissingSetupIsAFailedDownload) {
  // The server's error page is not taken for the setup program.
  Publish("1.9.2015\r\nsig\r\nNews\r\n");
  FBoxes.Answers = {IDYES};
  RunCheck();
  EXPECT_TRUE(FShell.Opened.empty());
  EXPECT_EQ(FView.State(), "idle");
  EXPECT_EQ(FBoxes.Shown.size(), 1u);
  EXPECT_TRUE(SettingsFiles().empty());
}

TEST_F(UpdateCheckTest, AMissingInfoTextIsAFailedCheck) {
  RunCheck();
  EXPECT_EQ(FView.State(), "idle");
  EXPECT_EQ(FView.DatabaseVersion, "1.0.2014");
  EXPECT_EQ(FView.TopAdware, kInitialTopAdware);
  EXPECT_TRUE(FBoxes.Shown.empty());
}

TEST_F(UpdateCheckTest, AServerThatNeverAnswersEndsTheCheckAfterTheIdleTimeOut) {
  TSilentServer silent;
  FCheck.infoFetch.ConnectTo = silent.ConnectTo(kHost);
  FCheck.infoFetch.Limits.IdleTimeout = std::chrono::milliseconds(200);
  RunCheck();
  EXPECT_EQ(FView.State(), "idle");
  EXPECT_EQ(FView.DatabaseVersion, "1.0.2014");
  EXPECT_TRUE(FBoxes.Shown.empty());
}

TEST_F(UpdateCheckTest, TheSetupIsCheckedAsReceivedNotAsFoundAtItsPathLater) {
  const std::string signedSetup = "#!/bin/sh\necho signed\n";
  const std::string received = "#!/bin/sh\necho something else\n";
  Publish("1.9.2015\r\n" + SignSetup(signedSetup, FKeys.SecretKey) + "\r\nNews\r\n", &received);
  FBoxes.Answers = {IDYES};
  TOnDoneFileEvent check = FCheck.setupFetch.OnDoneFile;
  FCheck.setupFetch.OnDoneFile = [&](THTTPFetch& sender, const std::string& name, int32_t size) {
    // Someone puts the signed setup where the received one was saved.
    const std::string other = FSettings.Write("signed.exe", signedSetup);
    std::filesystem::rename(other, name);
    check(sender, name, size);
  };
  RunCheck();
  EXPECT_TRUE(FShell.Opened.empty());
  EXPECT_FALSE(FView.Closed);
  ASSERT_EQ(FBoxes.Shown.size(), 2u);
  EXPECT_EQ(FBoxes.Shown[1].Flags, MB_OK | MB_ICONINFORMATION);
}

TEST_F(UpdateCheckTest, EachSetupDownloadGetsANameOfItsOwnAndClearsEarlierOnes) {
  const std::string setup = "#!/bin/sh\n";
  Publish("1.9.2015\r\nsig\r\nNews\r\n", &setup);
  // Files of the settings folder that are no setups of ours stay.
  const std::set<std::string> others = {"log.txt",
                                        "GrendixSetup.exe",
                                        "GrendixSetup-notes.txt",
                                        "GrendixSetup-abcdef.exe.old",
                                        "GrendixSetup-abcdef.deb.old",
                                        "GrendixSetup-abcdef.debx"};
  for (const std::string& name : others) FSettings.Write(name, "keep");
  FSettings.Write("GrendixSetup-Ab12Cd.exe.part-Xy34Zw", "left by a killed download");
  FSettings.Write("GrendixSetup-Ef56Gh.deb.part-Xy34Zw", "left by a killed download");
  FSettings.Write("GrendixSetup-Ij78Kl.exe", "saved by a build before the package");
  std::vector<std::string> paths;
  FCheck.setupFetch.OnDoneFile = [&](THTTPFetch&, const std::string& name, int32_t) {
    paths.push_back(name);
  };
  for (int i = 0; i < 2; ++i) {
    FBoxes.Answers = {IDYES};
    RunCheck();
  }
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_NE(paths[0], paths[1]);
  std::set<std::string> expected = others;
  expected.insert(std::filesystem::path(paths[1]).filename().string());
  EXPECT_EQ(SettingsFiles(), expected);
}

// Pressing Update while a question or notice of the check is open, when the component that
// raised it still counts as busy, starts nothing and never leaves the area locked.
struct TBusyCase {
  const char* Name;
  size_t PressInBox;  // 1: the update question, 2: the notice about the refused setup
  std::deque<int> Answers;
  size_t Boxes;  // shown in all
};

class PressUpdateWhileABoxIsOpenTest : public UpdateCheckTest,
                                       public ::testing::WithParamInterface<TBusyCase> {};

TEST_P(PressUpdateWhileABoxIsOpenTest, LeavesTheAreaIdle) {
  const TBusyCase& c = GetParam();
  const std::string setup = "#!/bin/sh\n";
  Publish("1.9.2015\r\nnot-a-signature\r\nNews\r\n", &setup);
  FBoxes.Answers = c.Answers;
  FBoxes.WhileOpen = [&] {
    if (FBoxes.Shown.size() != c.PressInBox) return;
    FCheck.UpdatePressed();
    // The box stays open while events go on; a check started now would end in here.
    const size_t shown = FBoxes.Shown.size();
    FHandOver.PumpUntil([&] { return FBoxes.Shown.size() > shown; }, std::chrono::seconds(1));
  };
  RunCheck();

  EXPECT_EQ(FBoxes.Shown.size(), c.Boxes);
  EXPECT_EQ(FBoxes.Shown[c.PressInBox - 1].StateThen, "asking");
  EXPECT_EQ(FView.State(), "idle");
  EXPECT_TRUE(FShell.Opened.empty());

  // And the next check runs as ever.
  FBoxes.WhileOpen = nullptr;
  FBoxes.Answers = {IDNO};
  RunCheck();
  EXPECT_EQ(FBoxes.Shown.size(), c.Boxes + 1);
  EXPECT_EQ(FBoxes.Shown.back().Text, kQuestion);
  EXPECT_EQ(FView.State(), "idle");
}

INSTANTIATE_TEST_SUITE_P(Boxes, PressUpdateWhileABoxIsOpenTest,
                         ::testing::Values(TBusyCase{"QuestionAnsweredNo", 1, {IDNO}, 1},
                                           TBusyCase{"QuestionAnsweredYes", 1, {IDYES}, 2},
                                           TBusyCase{"Notice", 2, {IDYES, IDYES, IDYES}, 2}),
                         [](const ::testing::TestParamInfo<TBusyCase>& info) {
                           return info.param.Name;
                         });

TEST_F(UpdateCheckTest, AHandlerErrorGoesToTheGuard) {
  std::vector<std::string> reported;
  FCheck.Guarded = [&](const std::function<void()>& handler) {
    try {
      handler();
    } catch (const std::exception& error) {
      reported.push_back(error.what());
    }
  };
  Publish("1.9.2015\r\nsig\r\nNews\r\n");
  FBoxes.Answers = {IDYES};
  TUpdateCheck failing(FView,
                       Services([]() -> std::string { throw EFCreateError("/root/settings/"); }));
  failing.Guarded = FCheck.Guarded;
  failing.UpdatePressed();
  ASSERT_TRUE(FHandOver.PumpUntil([&] { return !failing.infoFetch.ActiveThread(); }));
  EXPECT_EQ(reported, std::vector<std::string>{"Cannot create file /root/settings/"});
  // The error is reported and the area is back to idle, not left in its downloading look.
  EXPECT_EQ(FView.State(), "idle");
  EXPECT_FALSE(failing.setupFetch.ActiveThread());
}

}  // namespace
}  // namespace grendix
