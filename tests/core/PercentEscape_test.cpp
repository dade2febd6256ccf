/*
 * Checks that PercentEscape and PercentUnescape round-trip every byte value with no CR, LF or tab
 * left in the escaped form, and that malformed escapes are refused.
 */
#include "core/PercentEscape.h"

#include <gtest/gtest.h>

namespace grendix {
namespace {

TEST(PercentEscape, KeepsEveryByteOnOneLine) {
  const std::string all = [] {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
  }();
  const std::string escaped = PercentEscape(all);
  EXPECT_EQ(escaped.find_first_of("\r\n\t"), std::string::npos);
  EXPECT_EQ(PercentUnescape(escaped), all);
  // Spaces and letters stay as they are, so records stay readable.
  EXPECT_EQ(PercentEscape("Foo Toolbar 100%\n"), "Foo Toolbar 100%25%0A");
}

TEST(PercentEscape, RefusesABrokenEscape) {
  // A lone %, a single hex digit, a non-hex digit, a % where a digit should be and a truncated
  // escape at the end all give nullopt.
  for (const char* broken : {"%", "%4", "a%G1", "%%41", "end%0"}) {
    SCOPED_TRACE(broken);
    EXPECT_EQ(PercentUnescape(broken), std::nullopt);
  }
}

}  // namespace
}  // namespace grendix
