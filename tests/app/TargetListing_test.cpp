/*
 * Tests that EscapeField escapes backslash, tab, newline and carriage return, so TargetRecord can
 * write each target as one tab-separated, newline-ended line of kind, path and users. TargetsJson
 * keeps the raw values, since JSON escapes them itself.
 */
#include "app/TargetListing.h"

#include <gtest/gtest.h>

namespace grendix {
namespace {

TEST(TargetListing, RecordsHoldNoSeparatorOfTheirOwn) {
  const std::pair<std::string, std::string> fields[] = {
      {"/mnt/win", "/mnt/win"},
      {"/mnt/a\tb", "/mnt/a\\tb"},
      {"line\nend\r", "line\\nend\\r"},
      {"C:\\Users", "C:\\\\Users"},
      {"\\t", "\\\\t"},  // a backslash before a "t" stays told apart from a tab
  };
  for (const auto& [field, escaped] : fields) EXPECT_EQ(EscapeField(field), escaped) << field;

  TFoundTarget target{mkWine, "/home/u/my\tprefix", {"ann", "b\nob"}};
  EXPECT_EQ(TargetRecord(target), "wine\t/home/u/my\\tprefix\tann\tb\\nob\n");
  // With no users the record ends right after the path, with no trailing tab.
  EXPECT_EQ(TargetRecord({mkWindows, "/mnt/c", {}}), "windows\t/mnt/c\n");
  EXPECT_EQ(TargetsJson({target, {mkWindows, "/mnt/c", {}}}).dump(),
            R"([{"kind":"wine","path":"/home/u/my\tprefix","users":["ann","b\nob"]},)"
            R"({"kind":"windows","path":"/mnt/c","users":[]}])");
}

}  // namespace
}  // namespace grendix
