/*
 * Tests THTTPFetch, which runs one transfer at a time on a worker thread and hands its events over
 * through a TQueueHandOver that the test pumps. Each fixture test builds a component on a shared
 * hand-over and points its host at a loopback fixture server started once per suite. It then
 * attaches a TFetchRecord; outcome cases run again over an in-memory transport whose answers
 * FixtureAnswer builds. The cases pin down which answers end as done or error events, the bytes a
 * request sends, cancelling, time-outs, and how a file download replaces its target only when
 * complete.
 */
#include "update/HTTPFetch.h"

#include "update/HTTPFetchThread.h"
#include "update/QueueHandOver.h"
#include "update/URLParts.h"

#include "support/TempFolder.h"
#include "update/FetchRecorder.h"
#include "update/LocalServer.h"
#include "update/MemoryTransport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>

namespace grendix {
namespace {

using ::grendix::test::ReadFile;
using ::grendix::test::TTempFolder;
using test::PumpUntilIdle;
using test::TFetchRecord;
using test::TLocalServer;
using test::TMemoryAnswer;
using test::TSilentServer;

// The host every test URL names; ConnectTo maps it onto whichever server the test uses.
constexpr const char* kHost = "update.test";

// Ten repeating digits cut to N characters, so Pattern(12) is "012345678901" and any part of a
// body can be checked by its offset.
std::string Pattern(size_t n) {
  std::string text;
  while (text.size() < n) text += "0123456789";
  return text.substr(0, n);
}

// The file names in FOLDER.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// Keeps only the permission bits; if stat fails, the zeroed struct gives 0.
mode_t Mode(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Empty fields are kept, so "a//b" splits into "a", "" and "b", and text without the separator
// gives one part.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// fixture_server.py's answers that need no timing, without a network.
std::optional<TMemoryAnswer> FixtureAnswer(const THTTPRequest& request) {
  // Paths name an answer. /bytes/N sends N bytes with the length announced, and /nolength/N omits
  // the length. /short/A/N announces A but sends N bytes, /length/T announces T unparsed with a
  // 10-byte body, and /status/S answers with status S. Another host or an empty path gives no
  // answer at all.
  if (request.Host != kHost || request.Path.empty()) return std::nullopt;
  // substr(1) drops the leading slash, so "/bytes/10" gives "bytes" and "10".
  const std::vector<std::string> parts = Split(request.Path.substr(1), '/');
  const std::string& kind = parts[0];
  // stoul throws on text that is not a number, and at on a missing part; only the numeric kinds
  // call it, so /length/abc passes its text through.
  auto number = [&](size_t i) { return static_cast<size_t>(std::stoul(parts.at(i))); };
  if (kind == "bytes") return TMemoryAnswer{200, parts.at(1), Pattern(number(1))};
  if (kind == "nolength") return TMemoryAnswer{200, std::nullopt, Pattern(number(1))};
  if (kind == "short") return TMemoryAnswer{200, parts.at(1), Pattern(number(2))};
  // 22 is the length of the page text.
  if (kind == "error") return TMemoryAnswer{404, "22", "<html>Not Found</html>"};
  if (kind == "length") return TMemoryAnswer{200, parts.at(1), Pattern(10)};
  if (kind == "status") return TMemoryAnswer{static_cast<int>(number(1)), "10", Pattern(10)};
  // Any other kind gets status 400 with an empty body.
  return TMemoryAnswer{400, "0", ""};
}

// ---------------------------------------------------------------------------------------------

struct TSplitCase {
  const char* URL;
  const char* Host;
  std::string Path;
};

class SplitURLTest : public ::testing::TestWithParam<TSplitCase> {};

TEST_P(SplitURLTest, GivesHostAndPath) {
  TURLParts parts = SplitURL(GetParam().URL);
  EXPECT_EQ(parts.Host, GetParam().Host);
  EXPECT_EQ(parts.Path, GetParam().Path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitURLTest,
    ::testing::Values(TSplitCase{"http://example.com/a/b.txt", "example.com", "/a/b.txt"},
                      TSplitCase{"HTTP://example.com/a/b.txt", "example.com", "/a/b.txt"},
                      TSplitCase{"hTtP://example.com/a/b.txt", "example.com", "/a/b.txt"},
                      TSplitCase{"example.com/a/b.txt", "example.com", "/a/b.txt"},
                      TSplitCase{"http://example.com//x", "example.com", "//x"},
                      // "http://" later on still costs the first seven characters.
                      TSplitCase{"example.com/q?u=http://x", ".com", "/q?u=http://x"},
                      TSplitCase{"https://example.com/x", "https:", "//example.com/x"},
                      TSplitCase{"ftp://example.com/x", "ftp:", "//example.com/x"},
                      TSplitCase{"http://host:8080/x", "host:8080", "/x"},
                      TSplitCase{"http://example.com", "", "example.com"},
                      TSplitCase{"nohost", "", "nohost"},
                      TSplitCase{"/only/path", "", "/only/path"}, TSplitCase{"", "", ""}));

// ---------------------------------------------------------------------------------------------

class HTTPFetchTest : public ::testing::Test {
 protected:
  // One server serves the whole suite; it is deleted and cleared once the suite ends.
  static void SetUpTestSuite() { FServer = test::StartSuiteFixtureServer(); }
  static void TearDownTestSuite() {
    delete FServer;
    FServer = nullptr;
  }

  // Every test starts on curl; some swap the component with UseTransports.
  void SetUp() override { UseTransports(NewCurlTransport); }

  // A new component whose transfers use TRANSPORTS, mapped onto the fixture server.
  void UseTransports(TTransportFactory transports) {
    FFetch = std::make_unique<THTTPFetch>(FHandOver, std::move(transports));
    // The server supplies the mapping of kHost onto its own address.
    FFetch->ConnectTo = FServer->ConnectTo(kHost);
    // Cleared after the assignment above has replaced the previous component, then attached anew,
    // so each component starts with an empty record.
    FRecord = {};
    FRecord.Attach(*FFetch);
  }

  std::string URL(const std::string& path) const { return std::string("http://") + kHost + path; }

  // Runs one transfer to its completion.
  void Fetch(bool toFile) {
    if (toFile) {
      FFetch->FetchFile();
    } else {
      FFetch->FetchString();
    }
    // Pumping delivers the worker's queued events; ActiveThread turns null once the transfer has
    // ended.
    ASSERT_TRUE(PumpUntilIdle(FHandOver, *FFetch));
  }

  static TLocalServer* FServer;
  // Declared before FFetch, so it is destroyed after the component that posts to it.
  TQueueHandOver FHandOver;
  std::unique_ptr<THTTPFetch> FFetch;
  TFetchRecord FRecord;
  TTempFolder FFolder;
};

TLocalServer* HTTPFetchTest::FServer = nullptr;

TEST_F(HTTPFetchTest, ConstructionGivesTheDefaults) {
  // Where to connect is handed in by the program; the component reads no environment.
  setenv("GRENDIX_CONNECT_TO", "update.test:80:127.0.0.1:1", 1);
  THTTPFetch fetch(FHandOver, NewCurlTransport);
  unsetenv("GRENDIX_CONNECT_TO");
  EXPECT_TRUE(fetch.ConnectTo.empty());
  EXPECT_EQ(fetch.AcceptTypes, "*/*");
  EXPECT_EQ(fetch.Agent, "Morvath HTTPFetch");
  EXPECT_FALSE(fetch.BinaryData);
  EXPECT_FALSE(fetch.UseCache);
  EXPECT_FALSE(fetch.WaitThread);
  EXPECT_EQ(fetch.PosIndex, 0);
  EXPECT_TRUE(fetch.URL.empty() && fetch.FileName.empty() && fetch.PostQuery.empty());
  EXPECT_FALSE(fetch.OnProgress || fetch.OnDoneFile || fetch.OnDoneString || fetch.OnError);
  EXPECT_EQ(fetch.ActiveThread(), nullptr);
}

// The outcome rules, per answer, mode and settings.
struct TOutcomeCase {
  const char* Name;
  std::string Path;
  bool ToFile;
  bool BinaryData;
  // 0 takes the whole body; 1 to 3 take one third each, with the last third holding the remainder.
  int32_t PosIndex;
  bool Done;             // done event rather than error
  std::string Body;      // delivered text or file contents when done
  int32_t FileSize = 0;  // reported by the done-file event
  // The default lets every body in these cases pass.
  uint64_t MaxBodySize = INT32_MAX;
};

// Each case runs over the loopback server and over the in-memory client.
enum TTransportKind { tkLoopback, tkMemory };

class FetchOutcomeTest
    : public HTTPFetchTest,
      public ::testing::WithParamInterface<std::tuple<TOutcomeCase, TTransportKind>> {};

TEST_P(FetchOutcomeTest, EndsAsTheRulesSay) {
  const auto& [c, transport] = GetParam();
  // Transports are fixed at construction, so the memory run builds a new component.
  if (transport == tkMemory) UseTransports(test::MemoryTransports(FixtureAnswer));
  const std::string target = FFolder / "target.bin";
  FFetch->URL = URL(c.Path);
  FFetch->FileName = target;
  FFetch->BinaryData = c.BinaryData;
  FFetch->PosIndex = c.PosIndex;
  FFetch->Limits.MaxBodySize = c.MaxBodySize;
  Fetch(c.ToFile);

  // Exactly one event ends a transfer, whichever kind it is.
  ASSERT_EQ(FRecord.Completions(), 1);
  EXPECT_EQ(FRecord.EventSenders, std::vector<const THTTPFetch*>{FFetch.get()});
  if (!c.Done) {
    EXPECT_EQ(FRecord.Errors, 1);
    // A failed transfer leaves nothing behind.
    EXPECT_TRUE(std::filesystem::is_empty(FFolder.Path()));
    return;
  }
  if (c.ToFile) {
    ASSERT_TRUE(FRecord.DoneFileName);
    EXPECT_EQ(*FRecord.DoneFileName, target);
    EXPECT_EQ(FRecord.DoneFileSize, c.FileSize);
    EXPECT_EQ(ReadFile(target), c.Body);
    // The file written beside the target is gone once it has replaced the target.
    EXPECT_EQ(Names(FFolder.Path()), std::set<std::string>{"target.bin"});
    // The delivered file is readable and writable by its owner alone.
    EXPECT_EQ(Mode(target), 0600u);
  } else {
    ASSERT_TRUE(FRecord.DoneString);
    EXPECT_EQ(*FRecord.DoneString, c.Body);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FetchOutcomeTest,
    ::testing::Combine(
        ::testing::Values(
            TOutcomeCase{"TextWhole", "/bytes/10000", false, false, 0, true, Pattern(10000)},
            TOutcomeCase{"FileWhole", "/bytes/10000", true, true, 0, true, Pattern(10000), 10000},
            TOutcomeCase{"TextWithoutLength", "/nolength/5000", false, false, 0, true,
                         Pattern(5000)},
            TOutcomeCase{"TextWithoutLengthBinary", "/nolength/5000", false, true, 0, false, ""},
            TOutcomeCase{"FileWithoutLengthBinary", "/nolength/5000", true, true, 0, false, ""},
            TOutcomeCase{"FileWithoutLength", "/nolength/5000", true, false, 0, false, ""},
            TOutcomeCase{"TextShortBody", "/short/100/40", false, true, 0, true, Pattern(40)},
            TOutcomeCase{"FileShortBody", "/short/100/40", true, true, 0, false, ""},
            // An answer whose status is not 2xx is not the resource.
            TOutcomeCase{"TextErrorPage", "/error", false, true, 0, false, ""},
            TOutcomeCase{"FileErrorPage", "/error", true, true, 0, false, ""},
            TOutcomeCase{"TextServerError", "/status/500", false, false, 0, false, ""},
            TOutcomeCase{"FileRedirectWithoutTarget", "/status/301", true, true, 0, false, ""},
            TOutcomeCase{"TextOtherSuccess", "/status/203", false, true, 0, true, Pattern(10)},
            TOutcomeCase{"FileOtherSuccess", "/status/203", true, true, 0, true, Pattern(10), 10},
            // Bodies over the bound fail, announced or not.
            TOutcomeCase{"TextAtTheBound", "/bytes/10000", false, true, 0, true, Pattern(10000), 0,
                         10000},
            TOutcomeCase{"TextOverTheBound", "/bytes/10001", false, true, 0, false, "", 0, 10000},
            TOutcomeCase{"TextOverTheBoundWithoutLength", "/nolength/10001", false, false, 0, false,
                         "", 0, 10000},
            TOutcomeCase{"FileAtTheBound", "/bytes/10000", true, true, 0, true, Pattern(10000),
                         10000, 10000},
            TOutcomeCase{"FileOverTheBound", "/bytes/10001", true, true, 0, false, "", 0, 10000},
            TOutcomeCase{"TextEmpty", "/bytes/0", false, true, 0, false, ""},
            TOutcomeCase{"FileEmpty", "/bytes/0", true, true, 0, true, "", 0},
            TOutcomeCase{"TextFirstThird", "/bytes/10", false, true, 1, true, "012"},
            TOutcomeCase{"TextSecondThird", "/bytes/10", false, true, 2, true, "345"},
            TOutcomeCase{"TextLastThird", "/bytes/10", false, true, 3, true, "6789"},
            TOutcomeCase{"FileSecondThird", "/bytes/10", true, true, 2, true, "345", 3},
            TOutcomeCase{"FileLastThirdOfBlocks", "/bytes/30000", true, true, 3, true,
                         Pattern(30000).substr(20000), 10000},
            TOutcomeCase{"TextPosIndexFour", "/bytes/10", false, true, 4, false, ""},
            TOutcomeCase{"TextPosIndexNegative", "/bytes/10", false, true, -1, false, ""},
            TOutcomeCase{"FilePosIndexFour", "/bytes/10", true, true, 4, false, ""},
            TOutcomeCase{"FilePosIndexFourEmptyBody", "/bytes/0", true, true, 4, true, "", 0},
            TOutcomeCase{"LengthNotANumber", "/length/abc", false, true, 0, false, ""},
            TOutcomeCase{"LengthOf64Characters", "/length/" + std::string(64, '1'), false, true, 0,
                         false, ""},
            TOutcomeCase{"TextNoHost", "nohost", false, false, 0, false, ""},
            TOutcomeCase{"HostWithPort", ":8080/bytes/10", false, false, 0, false, ""}),
        ::testing::Values(tkLoopback, tkMemory)),
    [](const auto& info) {
      // Names read like "TextWholeInMemory" or "TextWholeOverLoopback".
      return std::string(std::get<0>(info.param).Name) +
             (std::get<1>(info.param) == tkMemory ? "InMemory" : "OverLoopback");
    });

// Every report comes from the running worker after a block of at most 4097 bytes, with the
// announced total, and the count rises to 10000.
TEST_F(HTTPFetchTest, ReportsEveryBlockFromTheWorker) {
  FFetch->URL = URL("/bytes/10000");
  Fetch(false);

  ASSERT_FALSE(FRecord.Progress.empty());
  int32_t previous = 0;
  for (const test::TProgressReport& report : FRecord.Progress) {
    EXPECT_TRUE(report.SenderIsTheRunningWorker);
    EXPECT_EQ(report.TotalSize, 10000);
    EXPECT_GT(report.BytesRead, previous);
    EXPECT_LE(report.BytesRead - previous, 4097);
    previous = report.BytesRead;
  }
  EXPECT_EQ(previous, 10000);
}

TEST_F(HTTPFetchTest, APartEndsWithAReportOfItsOwnLength) {
  FFetch->URL = URL("/bytes/10");
  FFetch->PosIndex = 3;
  Fetch(false);

  // PosIndex 3 of a 10-byte body is its last 4 bytes; reports count against the whole body until
  // the part is complete, and then one reports the part alone.
  ASSERT_GE(FRecord.Progress.size(), 2u);
  const test::TProgressReport& last = FRecord.Progress.back();
  EXPECT_EQ(last.TotalSize, 4);
  EXPECT_EQ(last.BytesRead, 4);
  // Before the part was complete the whole body's length was reported.
  EXPECT_EQ(FRecord.Progress.front().TotalSize, 10);
}

// The request as the server receives it.
struct TRequestCase {
  const char* Name;
  // Changes the component's request settings before the transfer starts.
  std::function<void(THTTPFetch&)> Setup;
  std::string Expected;  // the request line, then the header lines sorted, then the body
};

// Header order is not fixed, so every line after the request line is sorted; "GET / HTTP/1.0\r\nB:
// 2\r\nA: 1\r\n\r\nx" becomes "GET / HTTP/1.0\nA: 1\nB: 2\n|x".
std::string SortedRequest(const std::string& raw) {
  size_t end = raw.find("\r\n\r\n");
  std::string head = raw.substr(0, end);
  std::string body = end == std::string::npos ? "" : raw.substr(end + 4);
  std::vector<std::string> lines;
  // Runs at least once, even for an empty head, so lines always holds the request line that the
  // sort skips.
  for (size_t start = 0; start <= head.size();) {
    size_t stop = head.find("\r\n", start);
    if (stop == std::string::npos) stop = head.size();
    lines.push_back(head.substr(start, stop - start));
    start = stop + 2;
  }
  std::sort(lines.begin() + 1, lines.end());
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text + "|" + body;
}

class FetchRequestTest : public HTTPFetchTest,
                         public ::testing::WithParamInterface<TRequestCase> {};

TEST_P(FetchRequestTest, SendsTheseBytes) {
  // /echo answers with the request it received as its body.
  FFetch->URL = URL("/echo");
  GetParam().Setup(*FFetch);
  Fetch(false);
  ASSERT_TRUE(FRecord.DoneString);
  EXPECT_EQ(SortedRequest(*FRecord.DoneString), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, FetchRequestTest,
    ::testing::Values(TRequestCase{"Defaults", [](THTTPFetch&) {},
                                   "GET /echo HTTP/1.0\n"
                                   "Accept: */*\n"
                                   "Host: update.test\n"
                                   "Pragma: no-cache\n"
                                   "User-Agent: Morvath HTTPFetch\n|"},
                      TRequestCase{"NoAgentCacheAllowed",
                                   [](THTTPFetch& f) {
                                     f.Agent.clear();
                                     f.UseCache = true;
                                     f.AcceptTypes = "text/plain";
                                   },
                                   "GET /echo HTTP/1.0\n"
                                   "Accept: text/plain\n"
                                   "Host: update.test\n|"},
                      TRequestCase{"PostWithRefererAndLogin",
                                   [](THTTPFetch& f) {
                                     f.PostQuery = "a=1&b=two";
                                     f.Referer = "http://from.test/page";
                                     f.UserName = "user";
                                     f.Password = "secret";
                                   },
                                   "POST /echo HTTP/1.0\n"
                                   "Accept: */*\n"
                                   "Authorization: Basic dXNlcjpzZWNyZXQ=\n"
                                   "Content-Length: 9\n"
                                   "Content-Type: application/x-www-form-urlencoded\n"
                                   "Host: update.test\n"
                                   "Pragma: no-cache\n"
                                   "Referer: http://from.test/page\n"
                                   "User-Agent: Morvath HTTPFetch\n|a=1&b=two"}),
    [](const ::testing::TestParamInfo<TRequestCase>& info) { return info.param.Name; });

// /slow sends its body slowly; a cancel from the first progress report ends the transfer in an
// error before another block is reported, and the partial file is removed.
TEST_F(HTTPFetchTest, CancelStopsASlowBodyAndEndsInError) {
  FFetch->URL = URL("/slow");
  FFetch->FileName = FFolder / "slow.bin";
  // This handler replaces the recorder's, so it records the report itself.
  FFetch->OnProgress = [this](THTTPFetchThread&, int32_t, int32_t) {
    FRecord.Progress.push_back({});
    FFetch->CancelTransfer();
  };
  FFetch->FetchFile();
  // The body would take a minute; the stop is honoured before the next read.
  ASSERT_TRUE(PumpUntilIdle(FHandOver, *FFetch));
  EXPECT_EQ(FRecord.Errors, 1);
  EXPECT_EQ(FRecord.Progress.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(FFolder / "slow.bin"));
}

TEST_F(HTTPFetchTest, ABusyComponentStartsNothingMore) {
  FFetch->URL = URL("/slow");
  FFetch->FetchString();
  THTTPFetchThread* worker = FFetch->ActiveThread();
  ASSERT_NE(worker, nullptr);
  FFetch->FetchString();
  FFetch->FetchFile();
  // Starts made while a worker runs are ignored: the same worker stays, and the one completion is
  // the error from the cancel.
  EXPECT_EQ(FFetch->ActiveThread(), worker);
  FFetch->CancelTransfer();
  ASSERT_TRUE(PumpUntilIdle(FHandOver, *FFetch));
  EXPECT_EQ(FRecord.Completions(), 1);
  EXPECT_EQ(FRecord.Errors, 1);
}

TEST_F(HTTPFetchTest, StaysBusyInsideItsOwnCompletionEvent) {
  FFetch->URL = URL("/bytes/10");
  int doneEvents = 0;
  THTTPFetchThread* insideEvent = nullptr;
  FFetch->OnDoneString = [&](THTTPFetch&, const std::string&) {
    ++doneEvents;
    insideEvent = FFetch->ActiveThread();
    // Ignored, because the worker is still active while its done event runs; the component is idle
    // only after the event returns.
    FFetch->FetchString();
  };
  Fetch(false);
  EXPECT_NE(insideEvent, nullptr);
  EXPECT_EQ(FFetch->ActiveThread(), nullptr);
  // Nothing was started from inside the event, so no second completion comes.
  EXPECT_FALSE(FHandOver.PumpUntil([&] { return doneEvents > 1; }, std::chrono::milliseconds(300)));
}

TEST_F(HTTPFetchTest, WaitThreadWaitsForFilesButNotForTexts) {
  FFetch->WaitThread = true;
  FFetch->URL = URL("/bytes/20000");
  FFetch->FileName = FFolder / "waited.bin";
  FFetch->FetchFile();
  // With WaitThread, FetchFile returns only after the transfer, its done event already delivered
  // without pumping; FetchString below returns at once with the worker still running.
  EXPECT_EQ(FFetch->ActiveThread(), nullptr);
  EXPECT_EQ(FRecord.DoneFileSize, 20000);

  FFetch->URL = URL("/slow");
  FFetch->FetchString();
  EXPECT_NE(FFetch->ActiveThread(), nullptr);
  // Cancelled and pumped so that no worker outlives the test.
  FFetch->CancelTransfer();
  ASSERT_TRUE(PumpUntilIdle(FHandOver, *FFetch));
}

TEST_F(HTTPFetchTest, AnErrorRaisedByTheProgressHandlerFailsTheTransfer) {
  FFetch->URL = URL("/bytes/10000");
  FFetch->OnProgress = [](THTTPFetchThread&, int32_t, int32_t) {
    throw std::runtime_error("handler failed");
  };
  // A handler that throws turns the transfer into an error event, and no done event follows.
  Fetch(false);
  EXPECT_EQ(FRecord.Errors, 1);
  EXPECT_FALSE(FRecord.DoneString);
}

TEST_F(HTTPFetchTest, ALateCompletionNeverReachesADestroyedComponent) {
  int events = 0;
  FFetch->URL = URL("/slow");
  FFetch->OnProgress = [&](THTTPFetchThread&, int32_t, int32_t) { ++events; };
  FFetch->OnError = [&](THTTPFetch&) { ++events; };
  FFetch->FetchString();
  // Waits for the first progress report, so the worker is mid-body when the component goes.
  ASSERT_TRUE(FHandOver.PumpUntil([&] { return events > 0; }));
  // Destroys the component while its worker still runs.
  FFetch.reset();
  const int before = events;
  // The worker stops within one slow block and hands its completion over to nobody.
  EXPECT_FALSE(FHandOver.PumpUntil([&] { return events > before; }, std::chrono::seconds(1)));
}

TEST_F(HTTPFetchTest, TwoComponentsTransferAtTheSameTime) {
  THTTPFetch second(FHandOver, NewCurlTransport);
  second.ConnectTo = FFetch->ConnectTo;
  TFetchRecord secondRecord;
  secondRecord.Attach(second);
  FFetch->URL = URL("/bytes/50000");
  second.URL = URL("/bytes/30000");
  FFetch->FetchString();
  second.FetchString();
  // Both components post to one hand-over, and each record must receive its own body in full.
  ASSERT_TRUE(
      FHandOver.PumpUntil([&] { return !FFetch->ActiveThread() && !second.ActiveThread(); }));
  EXPECT_EQ(FRecord.DoneString, Pattern(50000));
  EXPECT_EQ(secondRecord.DoneString, Pattern(30000));
}

// Redirects are followed up to five times, to HTTP and HTTPS only.
struct TRedirectCase {
  const char* Name;
  std::string Path;
  std::optional<std::string> Body;  // delivered, or nothing for a failed transfer
};

class FetchRedirectTest : public HTTPFetchTest,
                          public ::testing::WithParamInterface<TRedirectCase> {};

TEST_P(FetchRedirectTest, FollowsOrFails) {
  FFetch->URL = URL(GetParam().Path);
  Fetch(false);
  EXPECT_EQ(FRecord.DoneString, GetParam().Body);
  // A failed chain ends in exactly one error event and no text.
  EXPECT_EQ(FRecord.Errors, GetParam().Body ? 0 : 1);
}

// /redirect/N passes through N redirects before answering "arrived", so six is one too many;
// targets with other schemes, file: included, are refused.
INSTANTIATE_TEST_SUITE_P(
    Chains, FetchRedirectTest,
    ::testing::Values(
        TRedirectCase{"One", "/redirect/1", "arrived"},
        TRedirectCase{"Five", "/redirect/5", "arrived"},
        TRedirectCase{"Six", "/redirect/6", std::nullopt},
        TRedirectCase{"ToAnAbsoluteURL", "/redirect-to/http://update.test/bytes/10", Pattern(10)},
        TRedirectCase{"ToAnotherScheme", "/redirect-to/ftp://127.0.0.1/x", std::nullopt},
        TRedirectCase{"ToALocalFile", "/redirect-to/file:///etc/hostname", std::nullopt}),
    [](const ::testing::TestParamInfo<TRedirectCase>& info) { return info.param.Name; });

TEST_F(HTTPFetchTest, ASilentServerFailsTheTransferAfterTheIdleTimeOut) {
  TSilentServer silent;
  // The server never answers, so only the 200 ms idle time-out ends the transfer, both as text and
  // as file, and no file is left behind.
  for (bool toFile : {false, true}) {
    // A fresh component and record for each mode, so Errors counts only this run.
    UseTransports(NewCurlTransport);
    FFetch->ConnectTo = silent.ConnectTo(kHost);
    FFetch->Limits.IdleTimeout = std::chrono::milliseconds(200);
    FFetch->URL = URL("/bytes/10");
    FFetch->FileName = FFolder / "silent.bin";
    Fetch(toFile);
    EXPECT_EQ(FRecord.Errors, 1) << "to a file: " << toFile;
    EXPECT_TRUE(std::filesystem::is_empty(FFolder.Path()));
  }
}

TEST_F(HTTPFetchTest, AConnectionNeverEstablishedFailsAfterTheConnectTimeOut) {
  TSilentServer full(true);
  FFetch->ConnectTo = full.ConnectTo(kHost);
  // Only the connect time-out is made short, so it alone has to end this transfer.
  FFetch->Limits.ConnectTimeout = std::chrono::milliseconds(200);
  FFetch->URL = URL("/bytes/10");
  Fetch(false);
  EXPECT_EQ(FRecord.Errors, 1);
}

TEST_F(HTTPFetchTest, TimeSpentHandingProgressOverIsNoSilence) {
  FFetch->Limits.IdleTimeout = std::chrono::milliseconds(500);
  FFetch->URL = URL("/bytes/300000");
  bool first = true;
  FFetch->OnProgress = [&](THTTPFetchThread&, int32_t, int32_t) {
    // Sleeps 1500 ms, three times the 500 ms idle time-out, yet the body must arrive whole: time
    // the worker spends waiting on the hand-over does not count as silence.
    if (first) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    first = false;
  };
  Fetch(false);
  EXPECT_EQ(FRecord.DoneString, Pattern(300000));
}

// A download to a file goes beside the target and replaces it only when complete.
struct TOldFileCase {
  const char* Name;
  std::string Path;
  // Cancels from the first progress report.
  bool CancelAtFirstBlock = false;
  uint64_t MaxBodySize = INT32_MAX;
};

class FetchOverOldFileTest : public HTTPFetchTest,
                             public ::testing::WithParamInterface<TOldFileCase> {};

TEST_P(FetchOverOldFileTest, AFailedTransferLeavesTheOldFileAsItWas) {
  UseTransports(test::MemoryTransports(FixtureAnswer));
  const std::string target = FFolder.Write("setup.bin", "the old setup");
  FFetch->URL = URL(GetParam().Path);
  FFetch->FileName = target;
  FFetch->BinaryData = true;
  FFetch->Limits.MaxBodySize = GetParam().MaxBodySize;
  if (GetParam().CancelAtFirstBlock)
    FFetch->OnProgress = [&](THTTPFetchThread&, int32_t, int32_t) { FFetch->CancelTransfer(); };
  // Each failure must leave the old target's text in place and no other file in the folder.
  Fetch(true);
  EXPECT_EQ(FRecord.Errors, 1);
  EXPECT_EQ(ReadFile(target), "the old setup");
  EXPECT_EQ(Names(FFolder.Path()), std::set<std::string>{"setup.bin"});
}

// ShortBody announces 20000 bytes but sends 9000; OverTheBound sends 20000 unannounced against a
// bound of 10000.
INSTANTIATE_TEST_SUITE_P(
    Failures, FetchOverOldFileTest,
    ::testing::Values(TOldFileCase{"Cancelled", "/bytes/20000", true},
                      TOldFileCase{"ShortBody", "/short/20000/9000"},
                      TOldFileCase{"OverTheBound", "/nolength/20000", false, 10000},
                      TOldFileCase{"ErrorPage", "/error"},
                      TOldFileCase{"LengthNotANumber", "/length/abc"}),
    [](const ::testing::TestParamInfo<TOldFileCase>& info) { return info.param.Name; });

TEST_F(HTTPFetchTest, WritesEachBlockBesideTheTargetAsItArrives) {
  UseTransports(test::MemoryTransports(FixtureAnswer));
  const std::string target = FFolder.Write("setup.bin", "the old setup");
  FFetch->URL = URL("/bytes/20000");
  FFetch->FileName = target;
  std::vector<std::string> seen;
  FFetch->OnProgress = [&](THTTPFetchThread&, int32_t, int32_t received) {
    // At each report exactly one file other than the target exists. It is named from the target
    // plus a dot, holds the bytes received so far, and is private to its owner, while the target
    // keeps its old text.
    std::set<std::string> names = Names(FFolder.Path());
    names.erase("setup.bin");
    // An ASSERT here returns only from the handler.
    ASSERT_EQ(names.size(), 1u);
    const std::string part = FFolder / *names.begin();
    EXPECT_TRUE(names.begin()->starts_with("setup.bin.")) << *names.begin();
    EXPECT_EQ(ReadFile(part), Pattern(static_cast<size_t>(received)));
    EXPECT_EQ(Mode(part), 0600u);
    EXPECT_EQ(ReadFile(target), "the old setup");
    seen.push_back(part);
  };
  Fetch(true);
  EXPECT_EQ(FRecord.DoneFileSize, 20000);
  EXPECT_EQ(ReadFile(target), Pattern(20000));
  EXPECT_EQ(Names(FFolder.Path()), std::set<std::string>{"setup.bin"});
  // 20000 bytes arrive in several blocks, and at least four reports must have been checked.
  EXPECT_GE(seen.size(), 4u);
}

TEST_F(HTTPFetchTest, TheDoneEventReadsTheBytesWrittenThroughTheWorkersDescriptor) {
  UseTransports(test::MemoryTransports(FixtureAnswer));
  const std::string target = FFolder / "setup.bin";
  FFetch->URL = URL("/bytes/9000");
  FFetch->FileName = target;
  std::string throughDescriptor;
  FFetch->OnDoneFile = [&](THTTPFetch& sender, const std::string& name, int32_t) {
    // Whatever is put at the path afterwards, the descriptor still names what was received.
    const std::string other = FFolder.Write("other.bin", "something else");
    // Replaces the delivered file at its path with another one; the descriptor still refers to the
    // file the worker wrote.
    std::filesystem::rename(other, name);
    // The worker is still active inside its own done event, so its descriptor can be read.
    int fd = sender.ActiveThread()->FileDescriptor();
    char block[16384];
    // One read of 16384 bytes from offset 0 covers the whole 9000-byte body.
    ssize_t got = ::pread(fd, block, sizeof block, 0);
    if (got > 0) throughDescriptor.assign(block, static_cast<size_t>(got));
  };
  Fetch(true);
  EXPECT_EQ(throughDescriptor, Pattern(9000));
  // The path now holds the renamed file, not the download.
  EXPECT_EQ(ReadFile(target), "something else");
}

// While the worker waits in a hand-over, the server goes on sending: the next reads find more
// than one receive block ready, more than the transport keeps before it pauses curl.
TEST_F(HTTPFetchTest, ABodyArrivingFasterThanItIsReadComesWholeAndInOrder) {
  constexpr size_t kLength = 6000000;
  for (bool toFile : {false, true}) {
    SCOPED_TRACE(toFile ? "file" : "text");
    UseTransports(NewCurlTransport);
    FFetch->URL = URL("/bytes/" + std::to_string(kLength));
    FFetch->FileName = FFolder / "large.bin";
    int reports = 0;
    FFetch->OnProgress = [&](THTTPFetchThread&, int32_t, int32_t) {
      // Sleeps 30 ms at the 1st, 301st, 601st and later such reports, so the server gets ahead of
      // the reader.
      if (++reports % 300 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    };
    Fetch(toFile);
    if (toFile) {
      EXPECT_EQ(FRecord.DoneFileSize, static_cast<int32_t>(kLength));
      // EXPECT_TRUE on == keeps a failure from printing megabytes of both sides.
      EXPECT_TRUE(ReadFile(FFetch->FileName) == Pattern(kLength));
    } else {
      ASSERT_TRUE(FRecord.DoneString);
      EXPECT_TRUE(*FRecord.DoneString == Pattern(kLength));
    }
  }
}

// A real static file server for plain files.
TEST(HTTPFetchStaticServerTest, FetchesAFileAndAMissingOne) {
  TTempFolder folder;
  std::string content;
  // 7919 is odd, so any 256 bytes in a row are all different and a block out of place shows.
  for (unsigned i = 0; i < 300000; ++i) content += static_cast<char>((i * 7919u) % 256u);
  std::filesystem::create_directories(folder / "www/downloads");
  folder.Write("www/downloads/file.bin", content);
  TLocalServer server(test::StaticServerCommand(folder / "www"), test::kStaticServerPort);

  TQueueHandOver handOver;
  THTTPFetch fetch(handOver, NewCurlTransport);
  fetch.ConnectTo = server.ConnectTo(kHost);
  fetch.BinaryData = true;
  TFetchRecord record;
  record.Attach(fetch);

  fetch.URL = std::string("http://") + kHost + "/downloads/file.bin";
  fetch.FileName = folder / "copy.bin";
  fetch.FetchFile();
  ASSERT_TRUE(PumpUntilIdle(handOver, fetch));
  EXPECT_EQ(record.DoneFileSize, static_cast<int32_t>(content.size()));
  EXPECT_EQ(ReadFile(folder / "copy.bin"), content);

  // The server's error page is no info text: the transfer fails.
  fetch.URL = std::string("http://") + kHost + "/downloads/missing.bin";
  fetch.FetchString();
  ASSERT_TRUE(PumpUntilIdle(handOver, fetch));
  // The record is not reset, but the first transfer went to a file, so DoneString is still empty
  // and the one error belongs to this transfer.
  EXPECT_FALSE(record.DoneString);
  EXPECT_EQ(record.Errors, 1);
}

}  // namespace
}  // namespace grendix
