// grendix-scan's clean and quarantine commands, run as the real program.

#include "core/TextList.h"
#include "database/Database.h"
#include "support/QuarantineTestTree.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

namespace grendix {
namespace {

using test::Exists;
using test::TTempTree;

// status stays -1 when the program did not exit normally; out holds stdout and stderr together.
struct TRun {
  int status = -1;
  std::string out;
};

class GrendixScan : public ::testing::Test {
 protected:
  // Each test runs the built program from GRENDIX_BIN_DIR and is skipped when the program is not
  // there.
  void SetUp() override {
    if (!std::filesystem::exists(std::string(GRENDIX_BIN_DIR) + "/grendix-scan"))
      GTEST_SKIP() << "grendix-scan is not built in this configuration";
  }

  // The drive holds foo with a five-byte a.txt and the folder top. The three databases list zero,
  // one and both of them, with %%rt%% standing for the --root folder, as the removed paths show.
  GrendixScan() {
    FTree.Folder("home");
    FTree.File("drive/users/ann/foo/a.txt", "alpha");
    FTree.Folder("drive/top");
    Database("empty.dat", {});
    Database("one.dat", {"%%rt%%\\users\\ann\\foo=;Foo Toolbar;"});
    Database("two.dat", {"%%rt%%\\users\\ann\\foo=;Foo Toolbar;", "%%rt%%\\top=;Top;"});
  }

  void Database(const std::string& name, const std::vector<std::string>& lines) {
    TTextList list;
    for (const std::string& line : lines) list.Add(line);
    // The packed database is written in binary mode so its bytes reach the program unchanged.
    std::ofstream(FTree / name, std::ios::binary) << PackDatabase(list);
  }

  TRun Run(const std::string& arguments) {
    const std::string out = FTree / "out.txt";
    // HOME and XDG_CONFIG_HOME point into the tree, so the quarantine's state stays there. Each
    // path is put inside single quotes, which a quote within the tree's path would break.
    const std::string command = "HOME='" + FTree / "home" + "' XDG_CONFIG_HOME='" +
                                FTree / "config" + "' '" + GRENDIX_BIN_DIR +
                                "/grendix-scan' --root '" + FTree / "drive" + "' " + arguments +
                                " >'" + out + "' 2>&1";
    TRun run;
    int status = std::system(command.c_str());
    // Exit codes seen in these tests: 0 for listing, restore and delete; 1 when every found object
    // was quarantined; 2 for an unusable database or refused options; 3 when something was left in
    // place.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = test::ReadFile(out);
    return run;
  }

  TTempTree FTree;
};

TEST_F(GrendixScan, CleansListsRestoresAndDeletes) {
  const std::string foo = FTree / "drive/users/ann/foo";

  // A database without lines cannot tell a clean system, so nothing is scanned or cleaned.
  TRun nothing = Run("--db '" + FTree / "empty.dat" + "' --clean");
  EXPECT_EQ(nothing.status, 2) << nothing.out;
  EXPECT_NE(nothing.out.find("could not be read: it holds no signatures"), std::string::npos)
      << nothing.out;

  TRun partly = Run("--db '" + FTree / "two.dat" + "' --clean");
  EXPECT_EQ(partly.status, 3) << "found, one left in place\n" << partly.out;
  // Each folder as it is on disk.
  EXPECT_NE(partly.out.find("Object removed -> " + foo + "\n"), std::string::npos) << partly.out;
  // top is found but kept as a protected folder, so the run counts it as left in place.
  EXPECT_NE(partly.out.find("Object not removed -> " + FTree / "drive/top" + " (protected folder)"),
            std::string::npos)
      << partly.out;
  EXPECT_NE(partly.out.find("grendix-scan: found 2, quarantined 1, left in place 1, took "),
            std::string::npos)
      << partly.out;
  EXPECT_FALSE(Exists(foo));

  TRun listed = Run("--quarantine");
  EXPECT_EQ(listed.status, 0) << listed.out;
  std::smatch entry;
  ASSERT_TRUE(
      std::regex_search(listed.out, entry,
                        std::regex("^([^\t]+)\tcomplete\t([^\t]+)\t" + foo + "\tFoo Toolbar\t5\n")))
      << listed.out;
  const std::string id = entry[1], place = entry[2];
  EXPECT_EQ(test::ReadFile(place + "/a.txt"), "alpha");

  TRun restored = Run("--restore " + id);
  EXPECT_EQ(restored.status, 0) << restored.out;
  EXPECT_EQ(restored.out, "Restored " + id + " to " + foo + "\n");
  EXPECT_EQ(test::ReadFile(foo + "/a.txt"), "alpha");

  TRun all = Run("--db '" + FTree / "one.dat" + "' --clean");
  EXPECT_EQ(all.status, 1) << "found, every one quarantined\n" << all.out;
  listed = Run("--quarantine");
  ASSERT_TRUE(std::regex_search(listed.out, entry, std::regex("^([^\t]+)\tcomplete\t([^\t]+)\t")))
      << listed.out;

  // Deleting by id removes the kept copy, and the listing then comes back empty.
  TRun deleted = Run("--delete " + std::string(entry[1]));
  EXPECT_EQ(deleted.status, 0) << deleted.out;
  EXPECT_EQ(deleted.out, "Deleted " + std::string(entry[1]) +
                             " for good: " + std::string(entry[2]) + " (taken from " + foo + ")\n");
  EXPECT_FALSE(Exists(entry[2]));
  EXPECT_EQ(Run("--quarantine").out, "");
}

TEST_F(GrendixScan, RefusesOptionsThatCannotGoTogether) {
  const std::string db = "--db '" + FTree / "one.dat" + "' ";
  // Each combination, including an empty id and --db with --quarantine, must end with status 2 and
  // output that starts with the program's prefix.
  for (const std::string& arguments :
       {std::string("--quarantine --restore x"), std::string("--restore ''"),
        std::string("--delete ''"), db + "--quarantine", std::string("--quarantine --delete x"),
        std::string("--clean --restore x"), std::string("--restore x --delete y")}) {
    SCOPED_TRACE(arguments);
    TRun run = Run(arguments);
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_EQ(run.out.rfind("grendix-scan: ", 0), 0u) << run.out;
  }
  // The file is still there, which shows that no refused combination cleaned anything.
  EXPECT_TRUE(Exists(FTree / "drive/users/ann/foo/a.txt")) << "nothing was cleaned";
}

}  // namespace
}  // namespace grendix
