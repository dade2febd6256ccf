/*
 * Checks that XdgUserDir reads one directory's entry out of the text of a user-dirs file,
 * substituting the given home for $HOME, and yields nothing for lines it must ignore.
 */
#include "platform/XdgUserDirs.h"

#include <gtest/gtest.h>

namespace grendix {
namespace {

// Desktop is nullopt when no line may count: a comment, a relative path, $HOMEX, or another or
// longer name.
struct TUserDirCase {
  const char* Name;
  std::string FileText;
  std::optional<std::string> Desktop;
};

TEST(XdgUserDir, ReadsTheFileAsTheShellWould) {
  const TUserDirCase cases[] = {
      {"below home", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/home/ann/Desktop"},
      {"absolute", "XDG_DESKTOP_DIR=\"/data/Desk top\"\n", "/data/Desk top"},
      {"home itself", "XDG_DESKTOP_DIR=$HOME\n", "/home/ann"},
      {"escaped quote", "XDG_DESKTOP_DIR=\"$HOME/My\\\"Desk\"\n", "/home/ann/My\"Desk"},
      {"indented, CR LF", "  XDG_DESKTOP_DIR=\"$HOME/D\"\r\n", "/home/ann/D"},
      {"comment", "# XDG_DESKTOP_DIR=\"/x\"\n", std::nullopt},
      {"relative", "XDG_DESKTOP_DIR=\"Desktop\"\n", std::nullopt},
      {"not $HOME", "XDG_DESKTOP_DIR=\"$HOMEX/y\"\n", std::nullopt},
      {"other name", "XDG_DOCUMENTS_DIR=\"/d\"\nXDG_DESKTOP_DIRX=\"/e\"\n", std::nullopt},
      {"last one wins", "XDG_DESKTOP_DIR=\"/a\"\nXDG_DESKTOP_DIR=\"$HOME/b\"\n", "/home/ann/b"},
      {"trailing comment", "XDG_DESKTOP_DIR=\"/a\" # note\n", "/a"},
      {"empty file", "", std::nullopt},
  };
  // The name is passed without its XDG_ and _DIR parts, and each case's label is printed when it
  // fails.
  for (const TUserDirCase& c : cases)
    EXPECT_EQ(XdgUserDir(c.FileText, "DESKTOP", "/home/ann"), c.Desktop) << c.Name;
}

}  // namespace
}  // namespace grendix
