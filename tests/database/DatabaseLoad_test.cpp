// What start-up's load of the signature database tells the scan: every way the file can be
// unusable is named, and a sound file is not mistaken for one.
#include "database/DatabaseLoad.h"
#include "Bzip2Fixture.h"
#include "database/Database.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <string>

namespace grendix {
namespace {

using test::TTempFolder;

std::string Packed(const std::string& text) {
  TTextList lines;
  lines.SetText(text);
  return PackDatabase(lines);
}

struct TLoadCase {
  const char* Name;
  std::string Problem;  // empty: loaded
  int Lines;
};

TEST(LoadDatabaseFile, NamesWhatIsWrongWithTheFile) {
  TTempFolder folder;
  const std::string whole = Packed(test::RandomLines(20000, 3));
  ASSERT_GT(whole.size(), 400u);
  std::string damaged = whole;
  damaged.replace(200, 4, "XXXX");  // four bytes in the middle of the only block
  std::filesystem::create_directory(folder / "folder.dat");
  folder.Write("whole.dat", whole);
  folder.Write("empty.dat", "");
  folder.Write("cut.dat", whole.substr(0, whole.size() / 2));
  folder.Write("damaged.dat", damaged);
  folder.Write("nolines.dat", Packed(""));
  folder.Write("text.dat", "%%af%%\\Foo=;Foo;\r\n");

  TTextList expected;
  expected.SetText(test::RandomLines(20000, 3));
  const TLoadCase cases[] = {
      {"whole.dat", "", expected.Count()},
      {"missing.dat", "it is missing", 0},
      {"folder.dat", "it is no regular file", 0},
      {"empty.dat", "it is empty", 0},
      {"cut.dat", "it is cut short", 0},
      {"damaged.dat", "it is damaged", -1},
      {"nolines.dat", "it holds no signatures", 0},
      {"text.dat", "it is damaged", -1},  // not scrambled and compressed
  };
  for (const TLoadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTextList lines;
    lines.Add("stale line");
    const TDatabaseLoad load = LoadDatabaseFile(folder / c.Name, lines);
    EXPECT_EQ(load.File, folder / c.Name);
    EXPECT_EQ(load.Problem, c.Problem);
    EXPECT_EQ(load.Lines, lines.Count());
    if (c.Lines >= 0) {
      EXPECT_EQ(lines.Count(), c.Lines);
    }
    EXPECT_EQ(DatabaseLoadError(load).empty(), c.Problem.empty());
  }
}

TEST(LoadDatabaseFile, AFileThatCannotBeOpenedSaysWhy) {
  if (::geteuid() == 0) GTEST_SKIP() << "root opens any file";
  TTempFolder folder;
  const std::string path = folder.Write("tbdb.dat", Packed("a=;A;\r\n"));
  ::chmod(path.c_str(), 0);
  TTextList lines;
  EXPECT_EQ(LoadDatabaseFile(path, lines).Problem, "it cannot be opened (Permission denied)");
}

TEST(DatabaseLoadError, SaysWhatToDo) {
  EXPECT_EQ(DatabaseLoadError({"/usr/lib/grendix/tbdb.dat", "it is cut short", 12}),
            "The signature database /usr/lib/grendix/tbdb.dat could not be read: it is cut "
            "short. Reinstall the program.");
  // A load that gave no lines has nothing to scan with, whatever it thought of the file.
  EXPECT_EQ(DatabaseLoadError({"/x/tbdb.dat", "", 0}),
            "The signature database /x/tbdb.dat could not be read: it holds no signatures. "
            "Reinstall the program.");
  EXPECT_EQ(DatabaseLoadError({"/x/tbdb.dat", "", 3}), "");
}

}  // namespace
}  // namespace grendix
