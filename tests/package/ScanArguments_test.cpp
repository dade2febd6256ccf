/*
 * Checks ParseScanArguments against command lines. One table lists accepted word lists together
 * with every field each must set. Another lists refused word lists together with the exact
 * EScanUsage message each must raise. A last test checks that the help text names exactly the
 * options listed by ScanOptionNames. Words are read in order: --help and --version stop the
 * reading, but an error found before them is still raised. Every case is traced by its words or
 * its message, so a failure names the case.
 */
#include "ScanArguments.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

namespace grendix {
namespace {

using TWords = std::vector<std::string>;

// One accepted command line and the parse result it must give. The table fills fields in
// declaration order, so later fields keep their defaults unless a case reaches them. Reordering
// the fields would silently shift every case.
struct TGoodCase {
  TWords Args;
  TScanAction Action;
  std::string Database;
  std::string ValuesFile;
  std::string DriveRoot;
  // The parsed IDs are joined into this string, so "7 8 9" stands for three IDs.
  std::string EntryIds;  // separated by blanks
  // stHost is expected whenever none of --windows, --wine or --all-users appears.
  TScanTargetKind Target = stHost;
  std::string TargetPath;
  std::string Json;
  bool Clean = false;
  bool Quiet = false;
};

TEST(ScanArguments, ReadsWhatTheRunShouldDo) {
  // The first case fixes the defaults for an empty command line: a scan with drive root "/", no
  // database, no values file and no IDs.
  const std::vector<TGoodCase> cases = {
      {{}, saScan, "", "", "/", ""},
      {{"--db", "a.dat", "--values", "v.txt", "--root", "/mnt/c"},
       saScan,
       "a.dat",
       "v.txt",
       "/mnt/c",
       ""},
      {{"--root=/mnt/c", "--db=x=y.dat"}, saScan, "x=y.dat", "", "/mnt/c", ""},
      // A value is the next word, whatever it looks like.
      {{"--db", "--quarantine"}, saScan, "--quarantine", "", "/", ""},
      {{"--quarantine"}, saListQuarantine, "", "", "/", ""},
      {{"--root", "/r", "--quarantine"}, saListQuarantine, "", "", "/r", ""},
      {{"--restore", "20261213-125701-1"}, saRestore, "", "", "/", "20261213-125701-1"},
      {{"--restore=7"}, saRestore, "", "", "/", "7"},
      {{"--delete", "7"}, saDelete, "", "", "/", "7"},
      // Every word after --restore or --delete up to the next option is one more ID.
      {{"--restore", "7", "8", "9"}, saRestore, "", "", "/", "7 8 9"},
      {{"--delete=7", "8", "--quiet"}, saDelete, "", "", "/", "7 8", stHost, "", "", false, true},
      {{"--wine", "/p", "--restore-last"}, saRestoreLast, "", "", "/", "", stWine, "/p"},
      {{"--restore-last", "--quiet"}, saRestoreLast, "", "", "/", "", stHost, "", "", false, true},
      {{"-h"}, saHelp, "", "", "/", ""},
      {{"-V", "--quiet"}, saVersion, "", "", "/", ""},
      {{"--clean", "--root", "/r"}, saScan, "", "", "/r", "", stHost, "", "", true},
      {{"--quiet", "--clean"}, saScan, "", "", "/", "", stHost, "", "", true, true},
      {{"--quarantine", "--json", "-"}, saListQuarantine, "", "", "/", "", stHost, "", "-"},
      {{"--json=a b.json", "--quarantine"},
       saListQuarantine,
       "",
       "",
       "/",
       "",
       stHost,
       "",
       "a b.json"},
      // Progress or not, a script may pass --quiet to every run.
      {{"--quiet", "--restore", "7"}, saRestore, "", "", "/", "7", stHost, "", "", false, true},
      {{"--help"}, saHelp, "", "", "/", ""},
      {{"--version"}, saVersion, "", "", "/", ""},
      // --help and --version end the reading: what follows them is not looked at.
      {{"--help", "--no-such-option"}, saHelp, "", "", "/", ""},
      {{"--quarantine", "--version", "extra"}, saVersion, "", "", "/", ""},
      {{"--windows", "/mnt/win", "--db", "a.dat"},
       saScan,
       "a.dat",
       "",
       "/",
       "",
       stWindows,
       "/mnt/win"},
      {{"--wine=/p", "--json", "-"}, saScan, "", "", "/", "", stWine, "/p", "-"},
      {{"--json", "r.json", "--root", "/r"}, saScan, "", "", "/r", "", stHost, "", "r.json"},
      {{"--list-targets"}, saListTargets, "", "", "/", ""},
      // Every user goes with what a scan of this computer takes, and with the restore of what
      // it took.
      {{"--all-users"}, saScan, "", "", "/", "", stEveryUser},
      {{"--all-users", "--clean", "--quiet", "--json", "-", "--db", "a.dat"},
       saScan,
       "a.dat",
       "",
       "/",
       "",
       stEveryUser,
       "",
       "-",
       true,
       true},
      {{"--root", "/r", "--all-users"}, saScan, "", "", "/r", "", stEveryUser},
      {{"--all-users", "--restore", "7"}, saRestore, "", "", "/", "7", stEveryUser},
      {{"--restore-last", "--all-users"}, saRestoreLast, "", "", "/", "", stEveryUser},
      {{"--json=-", "--list-targets"}, saListTargets, "", "", "/", "", stHost, "", "-"},
  };
  for (const TGoodCase& c : cases) {
    std::string line;
    // The trailing blank only affects the trace text, never the parse.
    for (const std::string& word : c.Args) line += word + " ";
    SCOPED_TRACE(line);
    // An EScanUsage thrown here escapes the loop, and gtest reports it as a failure of the whole
    // test.
    const TScanArguments parsed = ParseScanArguments(c.Args);
    EXPECT_EQ(parsed.Action, c.Action);
    EXPECT_EQ(parsed.Database, c.Database);
    EXPECT_EQ(parsed.Host.ValuesFile, c.ValuesFile);
    EXPECT_EQ(parsed.Host.DriveRoot, c.DriveRoot);
    std::string ids;
    // The blank goes only between IDs, so an empty list gives "" and matches cases without IDs.
    for (const std::string& id : parsed.EntryIds) ids += (ids.empty() ? "" : " ") + id;
    EXPECT_EQ(ids, c.EntryIds);
    EXPECT_EQ(parsed.Host.Target.Kind, c.Target);
    EXPECT_EQ(parsed.Host.Target.Path, c.TargetPath);
    EXPECT_EQ(parsed.JsonFile, c.Json);
    EXPECT_EQ(parsed.Clean, c.Clean);
    EXPECT_EQ(parsed.Quiet, c.Quiet);
  }
}

TEST(ScanArguments, RefusesWhatMakesNoSense) {
  // A conflict message names the two options in the order they appear, so the same pair swapped
  // gives different text. An empty value counts as missing, whether it is written "--root=" or
  // given as a following "". Only a word right after an option is taken as its value, whatever it
  // looks like. Extra IDs, by contrast, end at a word starting with "-", which is then read as an
  // option or refused.
  const std::vector<std::pair<TWords, std::string>> cases = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"--Help"}, "unknown option --Help"},
      {{"-x"}, "unexpected argument \"-x\""},
      {{"--restore", "7", "-h8"}, "unexpected argument \"-h8\""},
      {{"--restore", "7", ""}, "--restore needs a value"},
      {{"--clean", "7"}, "unexpected argument \"7\""},
      {{"--restore-last", "7"}, "unexpected argument \"7\""},
      {{"--restore-last", "--restore", "7"}, "--restore-last and --restore cannot be combined"},
      {{"--restore-last=1"}, "--restore-last takes no value"},
      {{"--clean", "--restore-last"}, "--clean and --restore-last cannot be combined"},
      {{"scan"}, "unexpected argument \"scan\""},
      {{"--"}, "unexpected argument \"--\""},
      {{"--root"}, "--root needs a value"},
      {{"--root="}, "--root needs a value"},
      {{"--restore", ""}, "--restore needs a value"},
      {{"--db", "a", "--db", "b"}, "--db is given twice"},
      {{"--db=a", "--db", "b"}, "--db is given twice"},
      {{"--quarantine", "--quarantine"}, "--quarantine is given twice"},
      {{"--quarantine", "--restore", "7"}, "--quarantine and --restore cannot be combined"},
      {{"--restore", "7", "--quarantine"}, "--restore and --quarantine cannot be combined"},
      {{"--quarantine=yes"}, "--quarantine takes no value"},
      {{"--delete", "7", "--restore", "7"}, "--delete and --restore cannot be combined"},
      {{"--db", "a", "--quarantine"}, "--db and --quarantine cannot be combined"},
      {{"--restore", "7", "--clean"}, "--restore and --clean cannot be combined"},
      {{"--delete="}, "--delete needs a value"},
      {{"--version=2"}, "--version takes no value"},
      // Each of these names the machine to scan its own way; the message names them as given.
      {{"--windows", "/a", "--wine", "/b"}, "--windows and --wine cannot be combined"},
      {{"--wine", "/b", "--windows", "/a"}, "--wine and --windows cannot be combined"},
      {{"--root", "/r", "--windows", "/a"}, "--root and --windows cannot be combined"},
      {{"--wine", "/p", "--root", "/r"}, "--wine and --root cannot be combined"},
      {{"--values", "v", "--wine", "/p"}, "--values and --wine cannot be combined"},
      {{"--windows", "/a", "--windows", "/b"}, "--windows is given twice"},
      {{"--windows="}, "--windows needs a value"},
      {{"--all-users", "--windows", "/a"}, "--all-users and --windows cannot be combined"},
      {{"--wine", "/p", "--all-users"}, "--wine and --all-users cannot be combined"},
      {{"--all-users=yes"}, "--all-users takes no value"},
      {{"--all-users", "--all-users"}, "--all-users is given twice"},
      // Options that the chosen run does not take.
      {{"--list-targets", "--db", "a"}, "--list-targets and --db cannot be combined"},
      {{"--root", "/r", "--list-targets"}, "--root and --list-targets cannot be combined"},
      {{"--list-targets", "--wine", "/p"}, "--list-targets and --wine cannot be combined"},
      {{"--windows", "/a", "--quarantine"}, "--windows and --quarantine cannot be combined"},
      {{"--json", "-", "--restore", "7"}, "--json and --restore cannot be combined"},
      {{"--list-targets", "--quarantine"}, "--list-targets and --quarantine cannot be combined"},
      {{"--all-users", "--quarantine"}, "--all-users and --quarantine cannot be combined"},
      {{"--delete", "7", "--all-users"}, "--delete and --all-users cannot be combined"},
      {{"--all-users", "--list-targets"}, "--all-users and --list-targets cannot be combined"},
      {{"--quiet=yes"}, "--quiet takes no value"},
      {{"--quarantine", "--json"}, "--json needs a value"},
      {{"--json", "-", "--quarantine", "--json", "b"}, "--json is given twice"},
      // An error before --help is still an error: the words are read in order.
      {{"--bogus", "--help"}, "unknown option --bogus"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(message);
    // The call is made only for its throw; its result is ignored.
    try {
      ParseScanArguments(args);
      // ADD_FAILURE keeps the loop going, so one accepted case does not hide the rest. An
      // exception of another type is not caught and ends the test.
      ADD_FAILURE() << "accepted";
    } catch (const EScanUsage& error) {
      // The whole message must match, including both option names and their order.
      EXPECT_EQ(error.what(), message);
    }
  }
}

// The help is the list that people and the bash completion take the options from: it must name
// exactly the options the parser takes.
TEST(ScanArguments, HelpNamesExactlyTheOptionsTaken) {
  // The synopsis and the help body are joined so that an option named in either one counts.
  const std::string help = std::string(ScanSynopsis) + ScanHelp;
  // Only long options of lowercase letters and hyphens match; -h and -V are not compared. The
  // match is greedy, so "--restore-last" is taken whole and not as "--restore".
  const std::regex option("--[a-z][a-z-]*");
  std::set<std::string> inHelp(std::sregex_token_iterator(help.begin(), help.end(), option),
                               std::sregex_token_iterator());
  const std::vector<std::string> names = ScanOptionNames();
  // Comparing sets fails on an option missing from either side, while repeated mentions in the
  // help are ignored.
  EXPECT_EQ(inHelp, std::set<std::string>(names.begin(), names.end()));
  // Each option must also begin a line indented by two blanks and be followed by a blank, which is
  // where its explanation sits. A name mentioned only in passing elsewhere does not satisfy this.
  for (const std::string& name : names)
    EXPECT_NE(help.find("\n  " + name + " "), std::string::npos) << name << " is not explained";
}

}  // namespace
}  // namespace grendix
