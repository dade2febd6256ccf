// Where grendix-scan's output goes: a report file that is not a regular file is written through,
// never replaced; a log that cannot be written fails the run; a relative target is cleaned as
// well as an absolute one.
#include "support/HomeShell.h"
#include "support/TempFolder.h"
#include "targets/TargetTree.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

namespace grendix {
namespace {

namespace fs = std::filesystem;
using test::TTargetTree;
using test::TTempFolder;

const std::string Bin = GRENDIX_BIN_DIR;

std::string Scan() {
  return Bin + "/grendix-scan --db '" + Bin + "/tbdb.dat'";
}

bool IsReport(const std::string& text) {
  return nlohmann::json::parse(text, nullptr, false).contains("objects");
}

TEST(ScanOutputs, AReportIsWrittenThroughWhatIsNoRegularFile) {
  TTempFolder home;
  // A link to standard output: the report reaches it, and the link stays a link.
  fs::create_symlink("/proc/self/fd/1", home / "stdout.json");
  EXPECT_EQ(test::ShellInHome(home, Scan() + " --quiet --json stdout.json > out.txt 2>err.txt"), 0)
      << test::ReadFile(home / "err.txt");
  EXPECT_TRUE(fs::is_symlink(home / "stdout.json"));
  const std::string out = test::ReadFile(home / "out.txt");
  EXPECT_TRUE(IsReport(out.substr(out.find('{'))));

  // A FIFO stays a FIFO, and its reader gets the whole report.
  ASSERT_EQ(::mkfifo((home / "fifo").c_str(), 0600), 0);
  std::future<std::string> read = std::async(std::launch::async, [&] {
    std::ifstream fifo(home / "fifo");
    std::ostringstream text;
    text << fifo.rdbuf();
    return text.str();
  });
  EXPECT_EQ(test::ShellInHome(home, Scan() + " --json fifo > /dev/null"), 0);
  EXPECT_TRUE(IsReport(read.get()));
  struct stat info {};
  ASSERT_EQ(::lstat((home / "fifo").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));

  // A link to a regular file: the file is replaced whole, the link stays.
  home.Write("real.json", "old");
  fs::create_symlink(home / "real.json", home / "link.json");
  EXPECT_EQ(test::ShellInHome(home, Scan() + " --json link.json > /dev/null"), 0);
  EXPECT_TRUE(fs::is_symlink(home / "link.json"));
  EXPECT_TRUE(IsReport(test::ReadFile(home / "real.json")));
}

TEST(ScanOutputs, ALogThatCannotBeWrittenFailsTheRun) {
  TTempFolder home;
  EXPECT_EQ(test::ShellInHome(home, Scan() + " > /dev/full 2> err.txt"), 2);
  EXPECT_NE(test::ReadFile(home / "err.txt").find("cannot write the scan log"), std::string::npos)
      << test::ReadFile(home / "err.txt");
}

// The clean takes a relative target's objects as it takes an absolute one's.
TEST(ScanOutputs, ARelativeTargetIsCleaned) {
  TTempFolder home;
  TTargetTree prefix;
  prefix.Folders({"drive_c/windows", "drive_c/ProgramData",
                  "drive_c/users/wendy/AppData/Roaming/BabylonToolbar"});
  prefix.WineRegistry("wendy");
  const std::string relative = fs::relative(prefix.Path(), home.Path()).string();
  EXPECT_EQ(test::ShellInHome(home, Scan() + " --clean --wine '" + relative + "' > out.txt 2>&1"),
            1)
      << test::ReadFile(home / "out.txt");
  EXPECT_FALSE(fs::exists(prefix / "drive_c/users/wendy/AppData/Roaming/BabylonToolbar"))
      << test::ReadFile(home / "out.txt");
}

// A target of which nothing could be looked at is an error, never a clean machine.
TEST(ScanOutputs, ATargetWithNothingToScanIsAnError) {
  TTempFolder home;
  TTargetTree tree;
  tree.Folders({"drive_c"});
  EXPECT_EQ(test::ShellInHome(home, Scan() + " --wine '" + tree.Path() + "' > out.txt 2> err.txt"),
            2);
  EXPECT_EQ(test::ReadFile(home / "err.txt"),
            "grendix-scan: nothing of " + tree.Path() + " could be scanned\n");
  EXPECT_EQ(test::ReadFile(home / "out.txt").find("Your system is clean!"), std::string::npos);
}

}  // namespace
}  // namespace grendix
