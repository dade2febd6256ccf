/*
 * Checks that THost takes the update origin (host, publisher key and connect-to value) from three
 * environment variables once, when it is constructed. An unset or empty variable leaves the
 * built-in host and an empty key and connect-to value.
 */
#include "app/Host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace grendix {
namespace {

// Where the update check looks comes from the build, unless the environment says otherwise.
struct TOriginCase {
  const char* Name;
  std::optional<std::string> Host, Key, ConnectTo;  // environment values; none: unset
  std::string ExpectedHost, ExpectedKey, ExpectedConnectTo;
};

class UpdateOriginTest : public ::testing::TestWithParam<TOriginCase> {
 protected:
  // A value sets the variable, overwriting any old one; an empty optional removes it.
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // All three are removed after each case, so no later test inherits them.
  void TearDown() override {
    for (const char* name : {"GRENDIX_UPDATE_HOST", "GRENDIX_PUBLISHER_KEY", "GRENDIX_CONNECT_TO"})
      unsetenv(name);
  }
};

TEST_P(UpdateOriginTest, IsReadOnceWhenTheHostIsMade) {
  const TOriginCase& c = GetParam();
  Set("GRENDIX_UPDATE_HOST", c.Host);
  Set("GRENDIX_PUBLISHER_KEY", c.Key);
  Set("GRENDIX_CONNECT_TO", c.ConnectTo);
  THost host;
  // Later changes to the environment reach nothing.
  setenv("GRENDIX_UPDATE_HOST", "changed.example.org", 1);
  EXPECT_EQ(host.UpdateOrigin.Host, c.ExpectedHost);
  EXPECT_EQ(host.UpdateOrigin.PublisherKey, c.ExpectedKey);
  EXPECT_EQ(host.UpdateOrigin.ConnectTo, c.ExpectedConnectTo);
}

// The Empty case expects the same result as Unset, so an empty value counts as none; each case is
// named by its Name field.
INSTANTIATE_TEST_SUITE_P(
    Environments, UpdateOriginTest,
    ::testing::Values(TOriginCase{"Unset", std::nullopt, std::nullopt, std::nullopt,
                                  "update.kestrune-grendix.invalid", "", ""},
                      TOriginCase{"Empty", "", "", "", "update.kestrune-grendix.invalid", "", ""},
                      TOriginCase{"Set", "updates.example.org", "a2V5",
                                  "updates.example.org:80:127.0.0.1:81", "updates.example.org",
                                  "a2V5", "updates.example.org:80:127.0.0.1:81"}),
    [](const ::testing::TestParamInfo<TOriginCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace grendix
