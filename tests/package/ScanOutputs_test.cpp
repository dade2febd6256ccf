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
#include <regex>
#include <sstream>
#include <string>
#include <vector>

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

// A home with one folder the shipped database names, and a damaged copy of the database.
struct THabitHome {
  THabitHome() {
    fs::create_directories(home / "config/Conduit");
    std::string bytes = test::ReadFile(Bin + "/tbdb.dat");
    bytes.replace(200, 4, "XXXX");
    home.Write("damaged.dat", bytes);
  }
  TTempFolder home;
};

struct THabitCase {
  const char* Name;
  std::string Args;
  int Exit;
  std::vector<std::string> Out;  // each a part of standard output; {""}: nothing at all
  std::vector<std::string> Err;  // the same for standard error
};

bool Holds(const std::string& text, const std::vector<std::string>& parts) {
  if (parts.size() == 1 && parts[0].empty()) return text.empty();
  for (const std::string& part : parts)
    if (text.find(part) == std::string::npos) return false;
  return true;
}

// The command line's habits: quiet means quiet, a summary ends every scan, short options, and
// errors that come before the scan and say what to do.
TEST(ScanOutputs, TheCommandLineKeepsItsHabits) {
  const THabitCase cases[] = {
      {"Quiet", "--quiet", 1, {""}, {""}},
      {"QuietClean", "--quiet --clean", 1, {""}, {""}},
      {"LogAndSummary",
       "",
       1,
       {"Object found -> @/config/Conduit\n"},
       {"grendix-scan: found 1, quarantined 0, left in place 1, took ", "run again with --clean"}},
      {"CleanSummary",
       "--clean",
       1,
       {"Object removed -> @/config/Conduit"},
       {"grendix-scan: found 1, quarantined 1, left in place 0, took "}},
      {"ShortHelp", "-h", 0, {"usage: grendix-scan ", "--restore-last"}, {""}},
      {"ShortVersion", "-V", 0, {"database version 27.8.2014: 213 lines in "}, {""}},
      {"DamagedDatabase",
       "--db damaged.dat",
       2,
       {""},
       {"grendix-scan: The signature database damaged.dat could not be read: it is damaged. "
        "Reinstall the program.\n"}},
      {"ReportNobodyCanWrite",
       "--clean --json missing/r.json",
       2,
       {""},
       {"grendix-scan: Cannot create file missing/r.json: No such file or directory; name a file "
        "in a folder you can write to (or -)\n"}},
      {"ReportOnAFolder", "--json config", 2, {""}, {"Cannot create file config: Is a directory"}},
      {"UnknownIds",
       "--restore 20260101-000000-1 nonsense",
       2,
       {""},
       {"No quarantined object has the id 20260101-000000-1; grendix-scan --quarantine lists the "
        "IDs\n",
        "No quarantined object has the id nonsense; grendix-scan --quarantine lists the IDs\n"}},
  };
  for (const THabitCase& c : cases) {
    SCOPED_TRACE(c.Name);
    THabitHome fixture;
    TTempFolder& home = fixture.home;
    const int code =
        test::ShellInHome(home, Bin + "/grendix-scan " + c.Args + " > out.txt 2> err.txt");
    auto expand = [&](std::vector<std::string> parts) {
      for (std::string& part : parts)
        if (size_t at = part.find('@'); at != std::string::npos) part.replace(at, 1, home.Path());
      return parts;
    };
    const std::string out = test::ReadFile(home / "out.txt");
    const std::string err = test::ReadFile(home / "err.txt");
    EXPECT_EQ(code, c.Exit) << err;
    EXPECT_TRUE(Holds(out, expand(c.Out))) << out;
    EXPECT_TRUE(Holds(err, expand(c.Err))) << err;
    // What is refused before the scan leaves the log of the last one alone.
    if (c.Exit == 2) {
      EXPECT_FALSE(fs::exists(home / "config/Morvath/Kestrune Grendix/Settings/log.txt"));
      EXPECT_TRUE(fs::is_directory(home / "config/Conduit"));  // nothing cleaned either
    }
  }
}

// The report names when the scan started and which quarantine entry took each object; the IDs
// go back with several at once.
TEST(ScanOutputs, TheReportNamesTheQuarantineIdsThatRestoreTakes) {
  THabitHome fixture;
  TTempFolder& home = fixture.home;
  fs::create_directories(home / "config/SweetIM");
  ASSERT_EQ(test::ShellInHome(home, Scan() + " --clean --json r.json > out.txt 2> err.txt"), 1)
      << test::ReadFile(home / "err.txt");
  const nlohmann::json report = nlohmann::json::parse(test::ReadFile(home / "r.json"));
  EXPECT_TRUE(std::regex_match(report["started"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
      << report["started"];
  std::string ids;
  for (const auto& object : report["objects"]) {
    ASSERT_TRUE(object["quarantine_id"].is_string()) << object;
    ids += " " + object["quarantine_id"].get<std::string>();
  }
  ASSERT_EQ(report["objects"].size(), 2u);
  EXPECT_FALSE(fs::exists(home / "config/Conduit"));

  ASSERT_EQ(
      test::ShellInHome(home, Bin + "/grendix-scan --restore" + ids + " > out.txt 2> err.txt"), 0)
      << test::ReadFile(home / "err.txt");
  EXPECT_TRUE(fs::is_directory(home / "config/Conduit"));
  EXPECT_TRUE(fs::is_directory(home / "config/SweetIM"));
  EXPECT_NE(test::ReadFile(home / "out.txt").find("Restored "), std::string::npos);
  EXPECT_EQ(test::ReadFile(home / "err.txt"), "");
}

// --restore-last undoes the newest clean and only it; with no clean left it says so.
TEST(ScanOutputs, RestoreLastUndoesTheNewestClean) {
  THabitHome fixture;
  TTempFolder& home = fixture.home;
  const std::string program = Bin + "/grendix-scan";
  ASSERT_EQ(test::ShellInHome(home, program + " --clean --quiet"), 1);  // takes Conduit
  fs::create_directories(home / "config/SweetIM");
  fs::create_directories(home / "config/Mindspark");
  ASSERT_EQ(test::ShellInHome(home, program + " --clean --quiet"), 1);  // takes the other two

  ASSERT_EQ(test::ShellInHome(home, program + " --restore-last > out.txt 2> err.txt"), 0)
      << test::ReadFile(home / "err.txt");
  EXPECT_TRUE(fs::is_directory(home / "config/SweetIM"));
  EXPECT_TRUE(fs::is_directory(home / "config/Mindspark"));
  EXPECT_FALSE(fs::exists(home / "config/Conduit"));
  const std::string out = test::ReadFile(home / "out.txt");
  EXPECT_NE(out.find(" to " + (home / "config/SweetIM") + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" to " + (home / "config/Mindspark") + "\n"), std::string::npos) << out;

  ASSERT_EQ(test::ShellInHome(home, program + " --restore-last --quiet > out.txt"), 0);
  EXPECT_TRUE(fs::is_directory(home / "config/Conduit"));
  EXPECT_EQ(test::ReadFile(home / "out.txt"), "");

  EXPECT_EQ(test::ShellInHome(home, program + " --restore-last > out.txt 2> err.txt"), 2);
  EXPECT_EQ(test::ReadFile(home / "err.txt"),
            "grendix-scan: the quarantine holds nothing a clean took; grendix-scan --quarantine "
            "lists what it holds\n");
}

}  // namespace
}  // namespace grendix
