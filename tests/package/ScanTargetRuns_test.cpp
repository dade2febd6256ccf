// grendix-scan as built, run on Windows installations and Wine prefixes made by the tests.
#include "support/TempFolder.h"
#include "targets/TargetTree.h"
#include "targets/WinePrefix.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace grendix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::TTargetTree;
using test::TTempFolder;

const std::string Bin = GRENDIX_BIN_DIR;
const std::string Zoe = "Zo\u00eb \u00c5ngstr\u00f6m";

std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

struct TRun {
  int Code = -1;
  std::string Out, Err;
  std::vector<std::string> OutLines() const { return Lines(Out); }
};

// A scratch home, so that the log and the last-scan record stay out of the real one.
class TScanTool {
 public:
  TRun Run(const std::string& program, const std::vector<std::string>& args) const {
    std::string command = "cd " + Quoted(FHome.Path()) + " && env HOME=" + Quoted(FHome.Path()) +
                          " XDG_CONFIG_HOME=" + Quoted(FHome / "config") + " LC_ALL=C " +
                          Quoted(Bin + "/" + program);
    for (const std::string& arg : args) command += " " + Quoted(arg);
    command += " > " + Quoted(FHome / "out") + " 2> " + Quoted(FHome / "err");
    int status = std::system(command.c_str());
    TRun run;
    run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = test::ReadFile(FHome / "out");
    run.Err = test::ReadFile(FHome / "err");
    return run;
  }
  TRun Scan(const std::vector<std::string>& args) const { return Run("grendix-scan", args); }

  // A database file of LINES, packed by the project's own packer.
  std::string Database(const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    FHome.Write("db.txt", text);
    TRun packed = Run("grendix-db", {"pack", FHome / "db.txt", FHome / "db.dat"});
    if (packed.Code != 0) throw std::runtime_error("grendix-db pack: " + packed.Err);
    return FHome / "db.dat";
  }
  std::string operator/(const std::string& name) const { return FHome / name; }

 private:
  TTempFolder FHome;
};

std::vector<std::string> FoundPaths(const TRun& run) {
  std::vector<std::string> found;
  const std::string marker = ": Object found -> ";
  for (const std::string& line : run.OutLines())
    if (size_t at = line.find(marker); at != std::string::npos)
      found.push_back(line.substr(at + marker.size()));
  return found;
}

// The tree a user reported finding nothing in with --root: a 64-bit installation, one user.
void BuildReportedTree(const TTargetTree& tree) {
  tree.Software(true, {{"S-1-5-21-7-1001", "%SystemDrive%\\Users\\bob"}});
  tree.NtUser("Users/bob");
  tree.Folders({"Windows/SysWOW64", "Users/bob/AppData/Roaming/BabylonToolbar",
                "Program Files (x86)/Conduit", "ProgramData/AskPartnerNetwork"});
}

TEST(ScanTargetRuns, AWindowsInstallationIsScannedAsItsOwnMachine) {
  TTargetTree tree;
  BuildReportedTree(tree);
  TScanTool tool;

  // --root moves only the drive letter, so the host's special folders find nothing there.
  TRun root = tool.Scan({"--root", tree.Path()});
  EXPECT_EQ(root.Code, 0) << root.Err;
  EXPECT_TRUE(FoundPaths(root).empty()) << root.Out;
  EXPECT_EQ(root.Out.find("Target:"), std::string::npos);

  TRun run = tool.Scan({"--windows", tree.Path()});
  EXPECT_EQ(run.Code, 1) << run.Err;
  // Standard error holds the summary alone.
  EXPECT_TRUE(run.Err.starts_with("grendix-scan: found 3, quarantined 0, left in place 3, took "))
      << run.Err;
  EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 2) << run.Err;
  std::vector<std::string> found = FoundPaths(run);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{tree / "Program Files (x86)/Conduit",
                                             tree / "ProgramData/AskPartnerNetwork",
                                             tree / "Users/bob/AppData/Roaming/BabylonToolbar"}));
  // The target is named once, after the header's title, date and version lines.
  std::vector<std::string> lines = run.OutLines();
  ASSERT_GT(lines.size(), 5u);
  EXPECT_EQ(lines[3], "Target: Windows installation " + tree.Path());
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("Target:", 0) == 0; }),
            1);
  EXPECT_EQ(lines.back(), lines.back().substr(0, 10) + "3  object(s) found on your computer!");
  // The log saved in the settings folder is the one printed.
  std::string saved = test::ReadFile(tool / "config/Morvath/Kestrune Grendix/Settings/log.txt");
  std::string printed;
  for (const std::string& line : lines) printed += line + "\r\n";
  EXPECT_EQ(saved, printed);
}

TEST(ScanTargetRuns, ReportsProfilesAndObjectsAsJson) {
  TTargetTree tree;
  tree.Software(true, {{"S-1-5-21-7-1001", "%SystemDrive%\\Users\\ann"},
                       {"S-1-5-21-7-1002", "C:\\Users\\BOB"},
                       {"S-1-5-21-7-1003", "C:\\Users\\" + Zoe}});
  for (const std::string& user : std::vector<std::string>{"ann", "bob", Zoe}) {
    tree.NtUser("Users/" + user);
    tree.Folders({"Users/" + user + "/AppData/Roaming/BabylonToolbar"});
  }
  tree.Folders({"Windows/SysWOW64", "ProgramData/AskPartnerNetwork",
                "Program Files/Common Files/SearchProtect"});
  TScanTool tool;
  const std::string database = tool.Database({
      "%%appdatafolder%%\\BabylonToolbar=;Babylon Toolbar;",
      "%%commonappdatafolder%%\\AskPartnerNetwork=;Ask Toolbar;",
      "%%caf%%\\askpartnernetwork=;Ask Toolbar again;",  // the same folder: listed once
      "%%commonfilesfolder%%\\SearchProtect=;Search Protect;",
      "%%localappdatafolder%%\\Nothing=;Nothing;",
  });
  const std::string report = tool / "reports/run.json";
  fs::create_directories(tool / "reports");
  TRun run = tool.Scan({"--db", database, "--windows", tree.Path(), "--json", report});
  ASSERT_EQ(run.Code, 1) << run.Err;
  EXPECT_EQ(FoundPaths(run).size(), 5u) << run.Out;

  json doc = json::parse(test::ReadFile(report));
  EXPECT_EQ(doc["program"]["name"], "grendix-scan");
  EXPECT_EQ(doc["database"]["file"], database);
  EXPECT_EQ(doc["database"]["lines"], 5);
  EXPECT_EQ(doc["target"]["kind"], "windows");
  EXPECT_EQ(doc["target"]["path"], tree.Path());
  EXPECT_EQ(doc["target"]["64bit"], true);
  ASSERT_EQ(doc["profiles"].size(), 3u);
  const std::vector<std::string> names = {"ann", "BOB", Zoe};
  const std::vector<std::string> onDisk = {"ann", "bob", Zoe};
  for (size_t i = 0; i < 3; ++i) {
    const json& profile = doc["profiles"][i];
    EXPECT_EQ(profile["name"], names[i]);
    EXPECT_EQ(profile["path"], tree / ("Users/" + onDisk[i]));
    ASSERT_EQ(profile["views"].size(), 2u);
    EXPECT_EQ(profile["views"][0]["bits"], 32);
    EXPECT_EQ(profile["views"][0]["folders"]["appdatafolder"]["path"],
              tree / ("Users/" + onDisk[i] + "/AppData/Roaming"));
    EXPECT_EQ(profile["views"][0]["folders"]["programfiles32root"]["value"],
              "C:\\Program Files (x86)");
    EXPECT_EQ(profile["views"][1]["folders"]["programfiles32root"]["value"], "C:\\Program Files");
    // A folder that is not there is reported without a path.
    EXPECT_TRUE(profile["views"][0]["folders"]["favoritesfolder"]["path"].is_null());
  }

  ASSERT_EQ(doc["found"], 5);
  std::set<std::string> paths;
  for (const json& object : doc["objects"]) {
    paths.insert(object["path"]);
    EXPECT_TRUE(object["outcome"].is_null());
    EXPECT_EQ(object["location"], object["path"]);
  }
  EXPECT_EQ(paths.size(), 5u);
  const json& shared = *std::find_if(doc["objects"].begin(), doc["objects"].end(),
                                     [&](const json& o) { return o["name"] == "Ask Toolbar"; });
  EXPECT_EQ(shared["path"], tree / "ProgramData/AskPartnerNetwork");
  EXPECT_EQ(shared["template"], "%%commonappdatafolder%%\\AskPartnerNetwork");
  EXPECT_EQ(shared["expanded"], "c:\\programdata\\askpartnernetwork");
  EXPECT_EQ(shared["profiles"], json(names));
  // Found only through the 64-bit view's Common Files.
  const json& common = *std::find_if(doc["objects"].begin(), doc["objects"].end(),
                                     [&](const json& o) { return o["name"] == "Search Protect"; });
  EXPECT_EQ(common["path"], tree / "Program Files/Common Files/SearchProtect");
  // Written by renaming a finished file into place: nothing else is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(tool / "reports"), fs::directory_iterator()), 1);
}

TEST(ScanTargetRuns, JsonOnStandardOutputSendsTheLogToStandardError) {
  TTargetTree tree;
  BuildReportedTree(tree);
  TScanTool tool;
  TRun run = tool.Scan({"--windows", tree.Path(), "--json", "-"});
  ASSERT_EQ(run.Code, 1) << run.Err;
  json doc = json::parse(run.Out);
  EXPECT_EQ(doc["found"], 3);
  EXPECT_NE(run.Err.find("Target: Windows installation " + tree.Path()), std::string::npos);
  EXPECT_NE(run.Err.find("3  object(s) found"), std::string::npos);

  // The host scan reports too, with the host's own folders.
  TRun host = tool.Scan({"--root", tree.Path(), "--json", "-"});
  ASSERT_EQ(host.Code, 0) << host.Err;
  json hostDoc = json::parse(host.Out);
  EXPECT_EQ(hostDoc["target"]["kind"], "host");
  EXPECT_EQ(hostDoc["target"]["path"], tree.Path());
  EXPECT_EQ(hostDoc["found"], 0);
  EXPECT_EQ(hostDoc["profiles"][0]["views"][0]["folders"]["appdatafolder"]["value"],
            tool / "config");
}

TEST(ScanTargetRuns, AWinePrefixIsScannedOnlyInsideDriveC) {
  TTargetTree prefix;
  TScanTool tool;
  prefix.Folders({"drive_c/windows", "drive_c/users/wendy/AppData/Roaming/BabylonToolbar",
                  "drive_c/ProgramData", "dosdevices", "outside/Docs/Planted", "outside/Planted"});
  fs::create_directory_symlink("../drive_c", prefix / "dosdevices/c:");
  fs::create_directory_symlink("/", prefix / "dosdevices/z:");
  fs::create_directory_symlink(prefix / "outside/Docs", prefix / "drive_c/users/wendy/Documents");
  prefix.WineRegistry("wendy");
  std::string outside = prefix / "outside/Planted";
  std::replace(outside.begin(), outside.end(), '/', '\\');
  const std::string database = tool.Database({
      "%%appdatafolder%%\\BabylonToolbar=;Babylon Toolbar;",
      "%%personalfolder%%\\Planted=;Through a link out;",
      "z:" + outside + "=;On drive Z;",
      "%%root%%\\..\\..\\..\\outside\\Planted=;Above the root;",
  });
  TRun run = tool.Scan({"--db", database, "--wine", prefix.Path()});
  EXPECT_EQ(run.Code, 1) << run.Err;
  EXPECT_EQ(FoundPaths(run), std::vector<std::string>{
                                 prefix / "drive_c/users/wendy/AppData/Roaming/BabylonToolbar"});
  std::vector<std::string> lines = run.OutLines();
  EXPECT_EQ(lines[3], "Target: Wine prefix " + prefix.Path());
  // The link out of the prefix is named once, not followed.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.find("Personal of wendy") != std::string::npos;
                          }),
            1)
      << run.Out;
}

// The same objects planted in a prefix that Wine made, found with the shipped database.
TEST(ScanTargetRuns, FindsWhatIsPlantedInAPrefixMadeByWineboot) {
  TTempFolder scratch;
  test::TWinePrefix made = test::MakeWinePrefix(scratch);
  if (made.Skipped) GTEST_SKIP() << made.Error;
  ASSERT_EQ(made.Error, "");
  std::vector<std::string> users;
  for (const auto& entry : fs::directory_iterator(made.Prefix + "/drive_c/users"))
    if (entry.path().filename() != "Public") users.push_back(entry.path().filename());
  ASSERT_EQ(users.size(), 1u);
  const std::string drive = made.Prefix + "/drive_c";
  const std::vector<std::string> planted = {
      drive + "/Program Files (x86)/Conduit",
      drive + "/ProgramData/AskPartnerNetwork",
      drive + "/users/" + users[0] + "/AppData/Roaming/BabylonToolbar",
  };
  for (const std::string& dir : planted) fs::create_directories(dir);
  // Only drive_c is looked at: the same folders in Wine's HOME are not found.
  for (const char* dir : {"BabylonToolbar", "Documents/BabylonToolbar", "Conduit"})
    fs::create_directories(made.Home + "/" + dir);

  TScanTool tool;
  TRun run = tool.Scan({"--wine", made.Prefix, "--json", tool / "run.json"});
  EXPECT_EQ(run.Code, 1) << run.Err;
  std::vector<std::string> found = FoundPaths(run);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, planted) << run.Out;
  json doc = json::parse(test::ReadFile(tool / "run.json"));
  EXPECT_EQ(doc["target"]["kind"], "wine");
  EXPECT_EQ(doc["target"]["64bit"], true);
  ASSERT_EQ(doc["profiles"].size(), 1u);
  EXPECT_EQ(doc["profiles"][0]["name"], users[0]);
  EXPECT_EQ(doc["found"], 3);
}

TEST(ScanTargetRuns, RefusesWhatIsNoTarget) {
  TTempFolder empty;
  TScanTool tool;
  TTargetTree windows;
  windows.Folders({"Windows"});
  struct TCase {
    std::vector<std::string> Args;
    std::string Message;
  } cases[] = {
      {{"--windows", empty / "absent"}, "Not a folder: " + empty / "absent"},
      {{"--wine", empty.Path()}, "Not a Wine prefix (no drive_c folder): " + empty.Path()},
      {{"--windows", empty.Path()},
       "not a Windows installation: " + empty.Path() + " has no Windows folder"},
      {{"--windows", windows.Path(), "--json", empty / "absent/run.json"}, "Cannot create file"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args[0] + " " + c.Args[1]);
    TRun run = tool.Scan(c.Args);
    EXPECT_EQ(run.Code, 2);
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
  }
}

// A Wine command in the prefix MADE, as MakeWinePrefix ran wineboot; waits for its wineserver to
// end, so that the registry files are written and no server holds them.
int WineRun(const test::TWinePrefix& made, const std::string& arguments) {
  const std::string wine = test::FindProgram({"wine64", "wine"}, {"/usr/lib/wine/wine64"});
  const std::string wineserver = test::FindProgram({"wineserver"}, {"/usr/lib/wine/wineserver"});
  const std::string environment =
      "env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX=" + Quoted(made.Prefix) +
      " HOME=" + Quoted(made.Home) + " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' ";
  int status =
      std::system((environment + Quoted(wine) + " " + arguments + " > /dev/null 2>&1").c_str());
  std::system((environment + Quoted(wineserver) + " -w").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The Run key of the prefix's user as `wine regedit /E` exports it (UTF-16 text), as UTF-8.
// Wine runs in a copy of the prefix: its server writes the registry files back as it ends, and
// a restore puts back only a file that is still as the clean left it.
std::string ExportedRunKey(const test::TWinePrefix& made, const std::string& file) {
  std::filesystem::remove(file);
  test::TWinePrefix copy = made;
  copy.Prefix = made.Prefix + "-copy";
  std::filesystem::remove_all(copy.Prefix);
  // The registry files and drive letters copied, drive_c shared: regedit only reads it.
  std::filesystem::create_directories(copy.Prefix);
  std::system(("cp -a " + Quoted(made.Prefix) + "/*.reg " + Quoted(made.Prefix) + "/dosdevices " +
               Quoted(copy.Prefix) + "/ && ln -s " + Quoted(made.Prefix + "/drive_c") + " " +
               Quoted(copy.Prefix + "/drive_c"))
                  .c_str());
  WineRun(copy, "regedit /E " + Quoted(file) +
                    " 'HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run'");
  std::filesystem::remove_all(copy.Prefix);
  std::string bytes = test::ReadFile(file), text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    if (bytes[i + 1] == '\0') text += bytes[i];  // the key and value names are ASCII here
  return text;
}

// A Run value that Wine itself wrote into user.reg, pointing into a planted folder: found right
// after it, cleaned with it (regedit no longer sees it) and put back with it by one --restore.
TEST(ScanTargetRuns, ARunValueOfAWinePrefixIsCleanedAndRestoredWithItsFolder) {
  TTempFolder scratch;
  test::TWinePrefix made = test::MakeWinePrefix(scratch);
  if (made.Skipped) GTEST_SKIP() << made.Error;
  ASSERT_EQ(made.Error, "");
  std::string user;
  for (const auto& entry : fs::directory_iterator(made.Prefix + "/drive_c/users"))
    if (entry.path().filename() != "Public") user = entry.path().filename();
  const std::string folder =
      made.Prefix + "/drive_c/users/" + user + "/AppData/Roaming/BabylonToolbar";
  fs::create_directories(folder);
  std::ofstream(folder + "/tb.exe") << "MZ";
  const std::string command = "C:\\users\\" + user + "\\AppData\\Roaming\\BabylonToolbar\\tb.exe";
  ASSERT_EQ(WineRun(made,
                    "reg add 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run' /v "
                    "BabylonTB /t REG_SZ /d '" +
                        command + " /tray' /f"),
            0);
  ASSERT_NE(ExportedRunKey(made, scratch / "before.reg").find("\"BabylonTB\""), std::string::npos);

  TScanTool tool;
  const std::string database =
      tool.Database({"%%appdatafolder%%\\BabylonToolbar=;Babylon Toolbar;"});
  TRun run =
      tool.Scan({"--db", database, "--wine", made.Prefix, "--clean", "--json", tool / "run.json"});
  EXPECT_EQ(run.Code, 1) << run.Out << run.Err;
  const std::string what = "Run value BabylonTB of " + user;
  EXPECT_NE(run.Out.find("Object found -> " + what + ": " + command + " /tray"), std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("Object removed -> " + what), std::string::npos) << run.Out;
  json doc = json::parse(test::ReadFile(tool / "run.json"));
  ASSERT_EQ(doc["objects"].size(), 2u);
  EXPECT_EQ(doc["objects"][0]["kind"], "folder");
  EXPECT_EQ(doc["objects"][1]["kind"], "leftover");
  EXPECT_EQ(doc["objects"][1]["name"], "Babylon Toolbar");
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(ExportedRunKey(made, scratch / "cleaned.reg").find("\"BabylonTB\""), std::string::npos);

  // One --restore of the folder's entry brings the Run value back too.
  std::string folderId;
  for (const std::string& line : tool.Scan({"--quarantine"}).OutLines())
    if (line.find("BabylonToolbar") != std::string::npos)
      folderId = line.substr(0, line.find('\t'));
  ASSERT_FALSE(folderId.empty());
  TRun restored = tool.Scan({"--wine", made.Prefix, "--restore", folderId});
  EXPECT_EQ(restored.Code, 0) << restored.Err;
  EXPECT_EQ(restored.OutLines().size(), 2u) << restored.Out;
  EXPECT_TRUE(fs::exists(folder + "/tb.exe"));
  EXPECT_NE(ExportedRunKey(made, scratch / "restored.reg").find("\"BabylonTB\""),
            std::string::npos);
}

// A hive whose last write was not finished is found as usual and refused at the clean, with
// why; the folder it points into is taken all the same, so the run ends with exit 3.
TEST(ScanTargetRuns, ADirtyHiveIsRefusedAtTheClean) {
  TTargetTree tree;
  tree.Software(true, {{"S-1-5-21-7-1001", "%SystemDrive%\\Users\\bob"}},
                [](test::THiveBuilder& hive) {
                  hive.SetString("Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run",
                                 "BabylonTB", "\"C:\\Program Files (x86)\\Babylon\\tb.exe\" /s");
                });
  tree.NtUser("Users/bob");
  tree.Folders({"Windows/SysWOW64", "Program Files (x86)/Babylon"});
  std::string bytes = test::ReadFile(tree / "Windows/System32/config/SOFTWARE");
  test::MarkUnfinishedWrite(bytes);
  tree.Write("Windows/System32/config/SOFTWARE", bytes);

  TScanTool tool;
  TRun run = tool.Scan({"--windows", tree.Path(), "--db",
                        tool.Database({"[programfiles32root]\\Babylon=;Babylon;"}), "--clean"});
  EXPECT_EQ(run.Code, 3) << run.Out << run.Err;
  const std::string what = "Run value BabylonTB of the machine (32-bit)";
  EXPECT_NE(run.Out.find("Object found -> " + what), std::string::npos) << run.Out;
  const size_t refused = run.Out.find("Object not removed -> " + what);
  ASSERT_NE(refused, std::string::npos) << run.Out;
  const std::string line = run.Out.substr(refused, run.Out.find('\n', refused) - refused);
  EXPECT_NE(line.find("not shut down cleanly"), std::string::npos) << line;
  EXPECT_NE(line.find("sequence numbers differ"), std::string::npos) << line;
  EXPECT_EQ(test::ReadFile(tree / "Windows/System32/config/SOFTWARE"), bytes);
  EXPECT_FALSE(fs::exists(tree / "Program Files (x86)/Babylon"));
}

}  // namespace
}  // namespace grendix
