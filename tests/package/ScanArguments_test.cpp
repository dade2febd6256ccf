#include "ScanArguments.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

namespace grendix {
namespace {

using TWords = std::vector<std::string>;

struct TGoodCase {
  TWords Args;
  TScanAction Action;
  std::string Database;
  std::string ValuesFile;
  std::string DriveRoot;
  std::string EntryId;
  bool Clean = false;
  bool Quiet = false;
  std::string Json;
};

TEST(ScanArguments, ReadsWhatTheRunShouldDo) {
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
      {{"--clean", "--root", "/r"}, saScan, "", "", "/r", "", true},
      {{"--quiet", "--clean"}, saScan, "", "", "/", "", true, true},
      {{"--quarantine", "--json", "-"}, saListQuarantine, "", "", "/", "", false, false, "-"},
      {{"--json=a b.json", "--quarantine"},
       saListQuarantine,
       "",
       "",
       "/",
       "",
       false,
       false,
       "a b.json"},
      // Progress or not, a script may pass --quiet to every run.
      {{"--quiet", "--restore", "7"}, saRestore, "", "", "/", "7", false, true},
      {{"--help"}, saHelp, "", "", "/", ""},
      {{"--version"}, saVersion, "", "", "/", ""},
      // --help and --version end the reading: what follows them is not looked at.
      {{"--help", "--no-such-option"}, saHelp, "", "", "/", ""},
      {{"--quarantine", "--version", "extra"}, saVersion, "", "", "/", ""},
  };
  for (const TGoodCase& c : cases) {
    std::string line;
    for (const std::string& word : c.Args) line += word + " ";
    SCOPED_TRACE(line);
    const TScanArguments parsed = ParseScanArguments(c.Args);
    EXPECT_EQ(parsed.Action, c.Action);
    EXPECT_EQ(parsed.Database, c.Database);
    EXPECT_EQ(parsed.Host.ValuesFile, c.ValuesFile);
    EXPECT_EQ(parsed.Host.DriveRoot, c.DriveRoot);
    EXPECT_EQ(parsed.EntryId, c.EntryId);
    EXPECT_EQ(parsed.Clean, c.Clean);
    EXPECT_EQ(parsed.Quiet, c.Quiet);
    EXPECT_EQ(parsed.Json, c.Json);
  }
}

TEST(ScanArguments, RefusesWhatMakesNoSense) {
  const std::vector<std::pair<TWords, std::string>> cases = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"--Help"}, "unknown option --Help"},
      {{"-h"}, "unexpected argument \"-h\""},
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
      {{"--db", "a", "--quarantine"}, "--quarantine cannot be combined with --db"},
      {{"--restore", "7", "--clean"}, "--restore cannot be combined with --clean"},
      {{"--delete="}, "--delete needs a value"},
      {{"--version=2"}, "--version takes no value"},
      {{"--quiet=yes"}, "--quiet takes no value"},
      {{"--quarantine", "--json"}, "--json needs a value"},
      {{"--json", "-"}, "--json needs --quarantine"},
      {{"--restore", "7", "--json", "x"}, "--json needs --quarantine"},
      {{"--json", "-", "--quarantine", "--json", "b"}, "--json is given twice"},
      // An error before --help is still an error: the words are read in order.
      {{"--bogus", "--help"}, "unknown option --bogus"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(message);
    try {
      ParseScanArguments(args);
      ADD_FAILURE() << "accepted";
    } catch (const EScanUsage& error) {
      EXPECT_EQ(error.what(), message);
    }
  }
}

// The help is the list that people and the bash completion take the options from: it must name
// exactly the options the parser takes.
TEST(ScanArguments, HelpNamesExactlyTheOptionsTaken) {
  const std::string help = std::string(ScanSynopsis) + ScanHelp;
  const std::regex option("--[a-z][a-z-]*");
  std::set<std::string> inHelp(std::sregex_token_iterator(help.begin(), help.end(), option),
                               std::sregex_token_iterator());
  const std::vector<std::string> names = ScanOptionNames();
  EXPECT_EQ(inHelp, std::set<std::string>(names.begin(), names.end()));
  for (const std::string& name : names)
    EXPECT_NE(help.find("\n  " + name + " "), std::string::npos) << name << " is not explained";
}

}  // namespace
}  // namespace grendix
