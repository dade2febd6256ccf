#include "update/UpdateCheck.h"

#include "core/Branding.h"
#include "core/Errors.h"
#include "core/MessageBoxes.h"
#include "platform/ShellOpen.h"
#include "update/QueueHandOver.h"
#include "update/SetupSignature.h"
#include "update/UpdateView.h"

#include "update/LocalServer.h"
#include "update/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <deque>
#include <filesystem>

namespace grendix {
namespace {

using test::TLocalServer;
using test::TTempFolder;

constexpr const char* kHost = "update.test";
const std::string kDesignMemo = "Top Adware\r\n1.\r\n2.\r\n3.\r\n4.\r\n5.\r\n";

// The welcome page's update area as the window would show it, starting at its design.
class TScriptedView : public TUpdateView {
 public:
  void SetTimer2Enabled(bool enabled) override { Timer2 = enabled; }
  void SetButton3Enabled(bool enabled) override { Button3 = enabled; }
  void SetButton4Enabled(bool enabled) override { Button4 = enabled; }
  void SetUb2Marquee(bool marquee) override { Ub2Marquee = marquee; }
  void SetUb2Visible(bool visible) override { Ub2Visible = visible; }
  void SetUb2Max(int max) override { Ub2Max = max; }
  void SetUb2Position(int position) override {
    Ub2Position = position;
    Bars.emplace_back(Ub2Max, position);
  }
  void SetLabel15(const std::string& text) override { Label15 = text; }
  void SetLabel15Visible(bool visible) override { Label15Visible = visible; }
  void SetMemo2(const std::string& text) override { Memo2 = text; }
  void CloseMainWindow() override { Closed = true; }

  // The state of the update area's table, or "mixed" for a look that is in none.
  std::string State() const {
    if (Button3 && Button4 && Label15Visible && !Ub2Visible) return "idle";
    if (!Button3 && !Button4 && !Label15Visible && Ub2Visible) {
      return Ub2Marquee ? "checking" : "checking-bar";
    }
    if (!Button3 && Button4 && Label15Visible && Ub2Visible && !Ub2Marquee) return "downloading";
    return "mixed";
  }

  bool Timer2 = true, Button3 = true, Button4 = true;
  bool Ub2Marquee = false, Ub2Visible = false, Label15Visible = true, Closed = false;
  int Ub2Max = 100, Ub2Position = 50;
  std::vector<std::pair<int, int>> Bars;
  std::string Label15 = "1.0.2014";
  std::string Memo2 = kDesignMemo;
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
    if (Answers.empty()) return IDNO;
    int answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  std::deque<int> Answers;
  std::vector<TShownBox> Shown;

 private:
  const TScriptedView& FView;
};

class TRecordingShell : public TShellOpen {
 public:
  explicit TRecordingShell(const TScriptedView& view) : FView(view) {}
  void Open(const std::string& path) override {
    Opened.push_back(path);
    BytesThen = test::ReadFile(path);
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
    FCheck.get1.ConnectTo = FServer->ConnectTo(kHost);
    FCheck.get2.ConnectTo = FServer->ConnectTo(kHost);
    FCheck.get1.URL = std::string("http://") + kHost + "/updr2/infoT.txt";
    FCheck.get2.URL = std::string("http://") + kHost + "/downloads/GrendixSetup.exe";
    FCheck.PublisherKey = ToBase64(FKeys.PublicKey);
  }

  static void Publish(const std::string& info, const std::string* setup = nullptr) {
    test::WriteFile(*FWeb / "updr2/infoT.txt", info);
    if (setup) test::WriteFile(*FWeb / "downloads/GrendixSetup.exe", *setup);
  }

  // Runs a check from the Update button until both downloads have ended.
  void RunCheck() {
    FCheck.Button3Click();
    ASSERT_TRUE(FHandOver.PumpUntil(
        [&] { return !FCheck.get1.ActiveThread() && !FCheck.get2.ActiveThread(); }));
  }

  std::string SetupPath() const { return FSettings / "GrendixSetup.exe"; }

  static TTempFolder* FWeb;
  static TLocalServer* FServer;
  static TKeyPair FKeys;
  TTempFolder FSettings;
  TQueueHandOver FHandOver;
  TScriptedView FView;
  TAnsweringBoxes FBoxes{FView};
  TRecordingShell FShell{FView};
  TUpdateCheck FCheck{FView, FHandOver, FBoxes, FShell, [this] { return FSettings.Path() + "/"; }};
};

TTempFolder* UpdateCheckTest::FWeb = nullptr;
TLocalServer* UpdateCheckTest::FServer = nullptr;
TKeyPair UpdateCheckTest::FKeys;

TEST(UpdateCheckSetupTest, ComponentsCarryTheirDesignValuesAndTheConfiguredHost) {
  TQueueHandOver handOver;
  TScriptedView view;
  TAnsweringBoxes boxes(view);
  TRecordingShell shell(view);
  auto folder = [] { return std::string("/nowhere/"); };

  unsetenv("GRENDIX_UPDATE_HOST");
  {
    TUpdateCheck check(view, handOver, boxes, shell, folder);
    EXPECT_TRUE(check.get1.URL.starts_with("http://"));
    EXPECT_TRUE(check.get1.URL.ends_with(".invalid/updr2/infoT.txt")) << check.get1.URL;
    EXPECT_TRUE(check.get1.WaitThread);
    EXPECT_FALSE(check.get1.BinaryData);
    EXPECT_TRUE(check.get1.OnDoneString && check.get1.OnError && check.get1.OnProgress);
    EXPECT_FALSE(check.get1.OnDoneFile);
    EXPECT_FALSE(check.get2.WaitThread);
    EXPECT_TRUE(check.get2.BinaryData);
    EXPECT_TRUE(check.get2.OnDoneFile && check.get2.OnError && check.get2.OnProgress);
    EXPECT_FALSE(check.get2.OnDoneString);
    EXPECT_EQ(check.get1.Agent, "Morvath HTTPFetch");
    EXPECT_FALSE(check.get1.UseCache || check.get2.UseCache);
  }
  setenv("GRENDIX_UPDATE_HOST", "updates.example.org", 1);
  {
    TUpdateCheck check(view, handOver, boxes, shell, folder);
    EXPECT_EQ(check.get1.URL, "http://updates.example.org/updr2/infoT.txt");
    EXPECT_EQ(check.get2.URL, "http://updates.example.org/downloads/GrendixSetup.exe");
  }
  unsetenv("GRENDIX_UPDATE_HOST");
}

// What the info text does to the welcome page when no setup download follows.
struct TInfoCase {
  const char* Name;
  std::string Info;
  int Answer;           // to the update question, if one comes
  bool Asks;            // whether the update question comes
  std::string Label15;  // afterwards
  std::string Memo2;    // afterwards
};

class InfoTextTest : public UpdateCheckTest, public ::testing::WithParamInterface<TInfoCase> {};

TEST_P(InfoTextTest, FillsTheWelcomePage) {
  const TInfoCase& c = GetParam();
  Publish(c.Info);
  FBoxes.Answers = {c.Answer};
  RunCheck();

  EXPECT_EQ(FView.Label15, c.Label15);
  EXPECT_EQ(FView.Memo2, c.Memo2);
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
  // While the question is on screen the area already looks idle.
  EXPECT_EQ(FBoxes.Shown[0].StateThen, "idle");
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
        TInfoCase{"OneLine", "2.2.2020\r\n", IDYES, false, "1.0.2014", kDesignMemo},
        TInfoCase{"EmptyBody", "", IDYES, false, "1.0.2014", kDesignMemo}),
    [](const ::testing::TestParamInfo<TInfoCase>& info) { return info.param.Name; });

TEST_F(UpdateCheckTest, ProgressTurnsTheMarqueeIntoABar) {
  const std::string info = "27.8.2014\r\nsig\r\n" + std::string(9000, 'x') + "\r\n";
  Publish(info);
  RunCheck();
  ASSERT_FALSE(FView.Bars.empty());
  for (const auto& [max, position] : FView.Bars) EXPECT_EQ(max, static_cast<int>(info.size()));
  EXPECT_EQ(FView.Bars.back().second, static_cast<int>(info.size()));
  EXPECT_FALSE(FView.Ub2Marquee);
}

TEST_F(UpdateCheckTest, AnsweringNoAndCheckingAgainAsksAgain) {
  Publish("3.3.2015\r\nsig\r\nNews\r\n");
  RunCheck();
  EXPECT_EQ(FView.State(), "idle");
  Publish("4.4.2015\r\nsig\r\nMore news\r\n");
  RunCheck();
  ASSERT_EQ(FBoxes.Shown.size(), 2u);
  EXPECT_EQ(FView.Label15, "4.4.2015");
  EXPECT_EQ(FView.Memo2, "More news\r\n");
}

// A server that takes the connection and never answers keeps a check running until the test
// closes it, which resets the waiting connection. (A stop request is not honoured while the
// worker waits for the answer, so closing is how a test ends such a transfer.)
class TSilentServer {
 public:
  TSilentServer() {
    FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(FSocket, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(FSocket, 4);
    ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length);
    FPort = ntohs(address.sin_port);
  }
  ~TSilentServer() { Close(); }
  void Close() {
    if (FSocket >= 0) ::close(FSocket);
    FSocket = -1;
  }
  std::string ConnectTo() const {
    return std::string(kHost) + ":80:127.0.0.1:" + std::to_string(FPort);
  }

 private:
  int FSocket;
  int FPort = 0;
};

TEST_F(UpdateCheckTest, TheTimerStartsOneCheckAndAFailedOneShowsNothing) {
  TSilentServer silent;
  FCheck.get1.ConnectTo = silent.ConnectTo();
  FCheck.Timer2Timer();
  EXPECT_FALSE(FView.Timer2);
  EXPECT_EQ(FView.State(), "checking");
  // A second start while the check runs changes nothing.
  FCheck.Button3Click();
  THTTPFetchThread* running = FCheck.get1.ActiveThread();
  ASSERT_NE(running, nullptr);

  EXPECT_EQ(FCheck.get1.ActiveThread(), running);
  silent.Close();
  ASSERT_TRUE(FHandOver.PumpUntil([&] { return !FCheck.get1.ActiveThread(); }));
  EXPECT_EQ(FView.State(), "idle");
  EXPECT_EQ(FView.Label15, "1.0.2014");
  EXPECT_EQ(FView.Memo2, kDesignMemo);
  EXPECT_TRUE(FBoxes.Shown.empty());
}

TEST_F(UpdateCheckTest, ASignedSetupIsStartedAndTheWindowCloses) {
  const std::string setup = "#!/bin/sh\necho setup\n" + std::string(20000, '\x7f');
  Publish("1.9.2015\r\n" + SignSetup(setup, FKeys.SecretKey) + "\r\nNews\r\n", &setup);
  FBoxes.Answers = {IDYES};
  RunCheck();

  ASSERT_EQ(FShell.Opened, std::vector<std::string>{SetupPath()});
  EXPECT_EQ(FShell.BytesThen, setup);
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
  EXPECT_FALSE(std::filesystem::exists(SetupPath()));
  EXPECT_EQ(FView.State(), "idle");
  ASSERT_EQ(FBoxes.Shown.size(), 2u);
  EXPECT_EQ(FBoxes.Shown[1].Caption, ApplicationTitle);
  EXPECT_EQ(FBoxes.Shown[1].Flags, MB_OK | MB_ICONINFORMATION);
  EXPECT_EQ(FBoxes.Shown[1].StateThen, "idle");
}

INSTANTIATE_TEST_SUITE_P(
    Setups, RefusedSetupTest,
    ::testing::Values(
        TRefusedCase{"SignatureOfOtherBytes", true,
                     [](auto&, auto& secret, auto&) { return SignSetup("other", secret); }},
        TRefusedCase{"SignedWithAnotherKey", true,
                     [](auto& setup, auto&, auto& other) { return SignSetup(setup, other); }},
        TRefusedCase{"NotBase64", true, [](auto&, auto&, auto&) { return "sig!"; }},
        TRefusedCase{"NoSignature", true, [](auto&, auto&, auto&) { return ""; }},
        // The server's error page arrives as the file and carries no valid signature.
        TRefusedCase{"ErrorPageInstead", false,
                     [](auto& setup, auto& secret, auto&) { return SignSetup(setup, secret); }}),
    [](const ::testing::TestParamInfo<TRefusedCase>& info) { return info.param.Name; });

TEST_F(UpdateCheckTest, AFailedSetupDownloadGoesBackToIdleQuietly) {
  TSilentServer silent;
  FCheck.get2.ConnectTo = silent.ConnectTo();
  Publish("1.9.2015\r\nsig\r\nNews\r\n");
  FBoxes.Answers = {IDYES};
  FCheck.Button3Click();
  ASSERT_TRUE(FHandOver.PumpUntil([&] { return FCheck.get2.ActiveThread() != nullptr; }));
  EXPECT_EQ(FView.State(), "downloading");
  silent.Close();
  ASSERT_TRUE(FHandOver.PumpUntil([&] { return !FCheck.get2.ActiveThread(); }));
  EXPECT_EQ(FView.State(), "idle");
  EXPECT_EQ(FBoxes.Shown.size(), 1u);
  EXPECT_EQ(FView.Label15, "1.9.2015");
}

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
  TUpdateCheck failing(FView, FHandOver, FBoxes, FShell,
                       []() -> std::string { throw EFCreateError("/root/settings/"); });
  failing.Guarded = FCheck.Guarded;
  failing.get1.ConnectTo = FServer->ConnectTo(kHost);
  failing.get1.URL = FCheck.get1.URL;
  failing.Button3Click();
  ASSERT_TRUE(FHandOver.PumpUntil([&] { return !failing.get1.ActiveThread(); }));
  EXPECT_EQ(reported, std::vector<std::string>{"Cannot create file /root/settings/"});
}

}  // namespace
}  // namespace grendix
