#include "update/TransportModule.h"

#include "update/HTTPFetch.h"
#include "update/QueueHandOver.h"

#include "support/TempFolder.h"
#include "update/FetchRecorder.h"
#include "update/LocalServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace grendix {
namespace {

using test::TFetchRecord;
using test::TLocalServer;
using test::TTempFolder;

constexpr const char* kHost = "update.test";

class TransportModuleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { FServer = test::StartSuiteFixtureServer(); }
  static void TearDownTestSuite() {
    delete FServer;
    FServer = nullptr;
  }

  // Fetches /bytes/25 as a text through clients from TRANSPORTS, to its completion.
  TFetchRecord FetchThrough(TTransportFactory transports) {
    THTTPFetch fetch(FHandOver, std::move(transports));
    fetch.ConnectTo = FServer->ConnectTo(kHost);
    fetch.URL = std::string("http://") + kHost + "/bytes/25";
    TFetchRecord record;
    record.Attach(fetch);
    fetch.FetchString();
    EXPECT_TRUE(test::PumpUntilIdle(FHandOver, fetch));
    return record;
  }

  static TLocalServer* FServer;
  TQueueHandOver FHandOver;
};

TLocalServer* TransportModuleTest::FServer = nullptr;

TEST_F(TransportModuleTest, TheBuiltModuleDownloads) {
  TTransportModule module(GRENDIX_TRANSPORT_MODULE);
  TFetchRecord record = FetchThrough([&module] { return module.NewTransport(); });
  ASSERT_TRUE(record.DoneString.has_value()) << module.Error();
  EXPECT_EQ(*record.DoneString, "0123456789012345678901234");
  EXPECT_EQ(record.Errors, 0);
  EXPECT_EQ(module.Error(), "");
}

// The factory the window uses finds the module beside the running program (tests are built into
// the program's folder).
TEST_F(TransportModuleTest, TheProgramsFactoryOpensTheModuleBesideIt) {
  TFetchRecord record = FetchThrough(TTransportModule::BesideProgram());
  ASSERT_TRUE(record.DoneString.has_value());
  EXPECT_EQ(*record.DoneString, "0123456789012345678901234");
}

// Both download components of the window may ask for their first client at once.
TEST_F(TransportModuleTest, FirstUseFromSeveralThreadsOpensOnce) {
  TTransportModule module(GRENDIX_TRANSPORT_MODULE);
  std::vector<std::unique_ptr<THTTPTransport>> made(4);
  std::vector<std::thread> threads;
  for (auto& slot : made) threads.emplace_back([&module, &slot] { slot = module.NewTransport(); });
  for (std::thread& thread : threads) thread.join();
  for (auto& transport : made) {
    ASSERT_NE(transport, nullptr);
    // A client from the module sends; the stand-in for a missing one would answer 0 at once.
    THTTPRequest request;
    request.Host = kHost;
    request.Path = "/status/204";
    request.ConnectTo = FServer->ConnectTo(kHost);
    transport->Send(request, TFetchLimits());
    EXPECT_EQ(transport->Status(), 204);
  }
  EXPECT_EQ(module.Error(), "");
}

struct TBadModuleCase {
  const char* Name;
  std::string Path;
  uint32_t Version;
  std::string ErrorPart;  // a part of the reason
};

class BadTransportModuleTest : public TransportModuleTest,
                               public ::testing::WithParamInterface<TBadModuleCase> {};

// Whatever is wrong with the module, each download fails as a transfer without an answer, the
// program goes on, and the reason is kept.
TEST_P(BadTransportModuleTest, DownloadsFailWithTheReason) {
  TTempFolder folder;
  std::string path = GetParam().Path;
  if (path.rfind("TEMP/", 0) == 0) {
    path = folder.Path() + "/" + path.substr(5);
    std::ofstream(path) << "not a shared object\n";
  }
  TTransportModule module(path, GetParam().Version);
  for (int transfer = 0; transfer < 2; ++transfer) {
    TFetchRecord record = FetchThrough([&module] { return module.NewTransport(); });
    EXPECT_EQ(record.Errors, 1);
    EXPECT_FALSE(record.DoneString.has_value());
  }
  EXPECT_NE(module.Error().find(GetParam().ErrorPart), std::string::npos) << module.Error();

  std::unique_ptr<THTTPTransport> transport = module.NewTransport();
  ASSERT_NE(transport, nullptr);
  transport->Send(THTTPRequest(), TFetchLimits());
  EXPECT_EQ(transport->Status(), 0);
  std::string length;
  EXPECT_FALSE(transport->QueryContentLength(length));
  char buffer[16];
  uint32_t bytesRead = 99;
  EXPECT_FALSE(transport->Read(buffer, sizeof buffer, bytesRead));
  EXPECT_EQ(bytesRead, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadTransportModuleTest,
    ::testing::Values(TBadModuleCase{"Missing", GRENDIX_BIN_DIR "/no-such-module.so",
                                     TransportInterfaceVersion, "cannot load the download module"},
                      TBadModuleCase{"NotASharedObject", "TEMP/not-a-module.so",
                                     TransportInterfaceVersion, "cannot load the download module"},
                      // A bare name would be looked up on the library search path: never opened.
                      TBadModuleCase{"NotAbsolute", "grendix-transport.so",
                                     TransportInterfaceVersion, "no absolute path"},
                      TBadModuleCase{"WithoutTheEntry", GRENDIX_NO_ENTRY_MODULE,
                                     TransportInterfaceVersion, "has no GrendixNewTransport"},
                      TBadModuleCase{"OfAnotherVersion", GRENDIX_TRANSPORT_MODULE,
                                     TransportInterfaceVersion + 1, "another version"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace grendix
