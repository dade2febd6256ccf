/*
 * Turns grendix-scan's command line into a TScanArguments, driven by a table with one entry per
 * option: whether it takes a value, which run it selects, a setter, and a bitmask of the runs it
 * fits. ParseScanArguments reads the words once, left to right. It applies each setter and records
 * every option given, then checks the finished set against the selected run and against the pairs
 * of options that each name a different machine. ScanOptionNames reads names from the same table,
 * and CheckEveryUserAllowed is a separate check on the parsed result.
 */
#include "ScanArguments.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace grendix {

const char* const ScanSynopsis =
    "usage: grendix-scan [--db FILE] [--values FILE] [--root DIR] [--all-users] [--clean]\n"
    "                    [--quiet] [--json FILE]\n"
    "       grendix-scan [--db FILE] (--windows DIR | --wine PREFIX) [--clean] [--quiet]\n"
    "                    [--json FILE]\n"
    "       grendix-scan --list-targets [--json FILE]\n"
    "       grendix-scan --quarantine [--json FILE]\n"
    "       grendix-scan [--windows DIR | --wine PREFIX | --all-users]\n"
    "                    (--restore ID... | --restore-last)\n"
    "       grendix-scan --delete ID...\n"
    "       grendix-scan --help | -h | --version | -V\n";

const char* const ScanHelp =
    "\n"
    "Looks for the folders of the signature database on this machine, or on a Windows\n"
    "installation or in a Wine prefix, and prints the scan log.\n"
    "At the end a summary goes to standard error: found, quarantined, left in place, time.\n"
    "Exit status: 0 nothing found, 1 objects found (with --clean: every one quarantined),\n"
    "3 with --clean: at least one object left in place, 2 error (also when the signature\n"
    "database cannot be read: a scan without it cannot tell a clean system).\n"
    "\n"
    "  --db FILE       the signature database (default: tbdb.dat beside the program)\n"
    "  --extensions FILE\n"
    "                  the list of unwanted browser extensions (default: extdb.dat beside the\n"
    "                  program, with IDs from chrome-mal-ids by Mallory Bowes Brown, CC BY 4.0,\n"
    "                  and from palant/malicious-extensions-list, CC0)\n"
    "  --values FILE   fixed folder values, lines name=value as grendix-db expand reads them\n"
    "  --root DIR      the folder that drive letters of expanded paths map to (default: /)\n"
    "  --windows DIR   scan the Windows installation whose system drive is DIR: every user\n"
    "                  profile, with the folders its own registry gives\n"
    "  --wine PREFIX   scan the Wine prefix PREFIX the same way; only its drive_c is looked at\n"
    "  --all-users     scan every user of this computer (root only): each login account's home\n"
    "                  from /etc/passwd and /etc/shells; each object goes with its users\n"
    "  --clean         after the scan, move every found object into the quarantine\n"
    "  --json FILE     also write a report of the run as JSON to FILE (- for standard output,\n"
    "                  the log then goes to standard error), with the scan's start and each\n"
    "                  object's quarantine ID; with --quarantine the list as a JSON array.\n"
    "                  A FILE that cannot be written is refused before the scan starts\n"
    "  --list-targets  list the Windows installations among the mounted filesystems and the\n"
    "                  Wine prefixes in the usual places, one a line: kind, path and the users,\n"
    "                  separated by tabs; with --json as JSON\n"
    "  --quiet         print nothing but errors: no log, no progress, no summary (the log\n"
    "                  is still saved; the progress shows only on a terminal anyway)\n"
    "  --quarantine    list the quarantined objects, one a line: ID, state, where it lies,\n"
    "                  where it came from, name, size, separated by tabs; a backslash, tab,\n"
    "                  carriage return or line feed in a field is written \\\\, \\t, \\r or \\n\n"
    "  --restore ID... move the quarantined objects back to where they were taken from, each\n"
    "                  with what was taken together with it (an object of a Windows\n"
    "                  installation, a Wine prefix or another user: name it as for the scan)\n"
    "  --restore-last  move back everything the last clean took\n"
    "  --delete ID...  delete the quarantined objects for good\n"
    "  --help (-h)     print this help\n"
    "  --version (-V)  print the program's version and its database's\n";

namespace {

using TApply = void (*)(TScanArguments&, const std::string&);

// The runs an option goes with, as bits by TScanAction.
constexpr unsigned Runs(std::initializer_list<TScanAction> actions) {
  // Sets one bit per action at the action's enum position, e.g. Runs({saScan, saRestore}) is 1<<0
  // | 1<<2 = 5.
  unsigned bits = 0;
  for (TScanAction action : actions) bits |= 1u << action;
  return bits;
}
// Bits 0 to 4 (value 31): every run except --list-targets, --help and --version, so --values and
// --root are refused with --list-targets.
constexpr unsigned HostRuns = Runs({saScan, saListQuarantine, saRestore, saRestoreLast, saDelete});

struct TOption {
  const char* Name;
  bool TakesValue;
  // What the run does when the option is given; saScan for options that only set something.
  TScanAction Action;
  // Null for the flags that only select a run; every entry with TakesValue set has one, and the
  // parser calls it with that value.
  TApply Apply;
  // --quiet uses ~0u to fit any run; --help and --version have 0, but the parser returns on them
  // before this mask is checked.
  unsigned GoesWith;  // the runs the option makes sense in
};

// The order here is the order ScanOptionNames returns, and FindOption returns a pointer into this
// array, so the parser compares options by address.
const TOption Options[] = {
    {"--db", true, saScan, [](TScanArguments& a, const std::string& v) { a.Database = v; },
     Runs({saScan})},
    {"--extensions", true, saScan,
     [](TScanArguments& a, const std::string& v) { a.Extensions = v; }, Runs({saScan})},
    {"--clean", false, saScan, [](TScanArguments& a, const std::string&) { a.Clean = true; },
     Runs({saScan})},
    {"--values", true, saScan,
     [](TScanArguments& a, const std::string& v) { a.Host.ValuesFile = v; }, HostRuns},
    {"--root", true, saScan, [](TScanArguments& a, const std::string& v) { a.Host.DriveRoot = v; },
     HostRuns},
    {"--windows", true, saScan,
     [](TScanArguments& a, const std::string& v) {
       // --windows, --wine and --all-users all write Host.Target; the Exclusive pairs refuse any
       // two of them together, so only one assignment can survive parsing.
       a.Host.Target = {stWindows, v};
     },
     Runs({saScan, saRestore, saRestoreLast})},
    {"--wine", true, saScan,
     [](TScanArguments& a, const std::string& v) {
       a.Host.Target = {stWine, v};
     },
     Runs({saScan, saRestore, saRestoreLast})},
    {"--all-users", false, saScan,
     [](TScanArguments& a, const std::string&) {
       a.Host.Target = {stEveryUser, std::string()};
     },
     Runs({saScan, saRestore, saRestoreLast})},
    {"--json", true, saScan, [](TScanArguments& a, const std::string& v) { a.JsonFile = v; },
     Runs({saScan, saListTargets, saListQuarantine})},
    {"--quiet", false, saScan, [](TScanArguments& a, const std::string&) { a.Quiet = true; }, ~0u},
    {"--list-targets", false, saListTargets, nullptr, Runs({saListTargets})},
    {"--quarantine", false, saListQuarantine, nullptr, Runs({saListQuarantine})},
    {"--restore", true, saRestore,
     [](TScanArguments& a, const std::string& v) { a.EntryIds.push_back(v); }, Runs({saRestore})},
    {"--restore-last", false, saRestoreLast, nullptr, Runs({saRestoreLast})},
    {"--delete", true, saDelete,
     [](TScanArguments& a, const std::string& v) { a.EntryIds.push_back(v); }, Runs({saDelete})},
    {"--help", false, saHelp, nullptr, 0},
    {"--version", false, saVersion, nullptr, 0},
};

// Each names the machine to scan in its own way, so two of one pair cannot both hold.
const std::pair<const char*, const char*> Exclusive[] = {
    {"--windows", "--wine"},   {"--root", "--windows"}, {"--root", "--wine"},
    {"--values", "--windows"}, {"--values", "--wine"},  {"--all-users", "--windows"},
    {"--all-users", "--wine"},
};

// Exact, linear match on the whole name, with no abbreviations; returns null for an unknown name.
const TOption* FindOption(const std::string& name) {
  for (const TOption& option : Options)
    if (name == option.Name) return &option;
  return nullptr;
}

}  // namespace

// Only the --all-users target is checked; any other target passes whatever the user ID is.
void CheckEveryUserAllowed(const TScanArguments& args, uid_t effectiveUser) {
  if (args.Host.Target.Kind == stEveryUser && effectiveUser != 0)
    throw EGrendixError(
        "--all-users reads every user's home, which only root may do: run it as root (sudo)");
}

// The aliases -h and -V are not in the table, so they are not listed; the parser maps them itself.
std::vector<std::string> ScanOptionNames() {
  std::vector<std::string> names;
  for (const TOption& option : Options) names.push_back(option.Name);
  return names;
}

TScanArguments ParseScanArguments(const std::vector<std::string>& args) {
  TScanArguments parsed;
  // Pointers into Options, so a repeated option is found by address and the order of two options
  // can be compared by position.
  std::vector<const TOption*> given;  // in the order given
  std::string command;  // the option that chose the action, for the message on a second one
  // Set only after the first ID of --restore or --delete has been applied, and cleared by the next
  // word that is taken as an option.
  const TOption* takesIds = nullptr;  // --restore or --delete, while words are more IDs
  for (size_t i = 0; i < args.size(); ++i) {
    // Aliases are mapped first, so "--restore A -h" ends the ID run and prints the help.
    const std::string word = args[i] == "-h" ? "--help" : args[i] == "-V" ? "--version" : args[i];
    // A word not starting with "-" counts as one more ID: "--restore A B --quiet" gives EntryIds
    // {A, B}. An empty word also gets here and is refused.
    if (takesIds && !word.starts_with("-")) {
      if (word.empty()) throw EScanUsage(std::string(takesIds->Name) + " needs a value");
      takesIds->Apply(parsed, word);
      continue;
    }
    takesIds = nullptr;
    // rfind at 0 is a prefix test, so single-dash words, plain words and a bare "--" are all
    // refused.
    if (word.rfind("--", 0) != 0 || word == "--")
      throw EScanUsage("unexpected argument \"" + word + "\"");
    // Only the first '=' splits the word: "--db=x=y" gives the name --db and the value "x=y".
    const size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    const TOption* option = FindOption(name);
    if (option == nullptr) throw EScanUsage("unknown option " + name);
    // Returns at once, so later words are not read and no combination is checked ("--db x --help"
    // prints help). Errors in words before it still throw.
    if (option->Action == saHelp || option->Action == saVersion) {
      if (equals != std::string::npos) throw EScanUsage(name + " takes no value");
      parsed.Action = option->Action;
      return parsed;
    }
    // Refuses "--restore A --restore B" but not "--restore A B".
    if (std::find(given.begin(), given.end(), option) != given.end())
      throw EScanUsage(name + " is given twice");
    given.push_back(option);

    std::string value;
    if (option->TakesValue) {
      if (equals != std::string::npos)
        value = word.substr(equals + 1);
      else if (i + 1 < args.size())
        value = args[++i];
      if (value.empty()) throw EScanUsage(name + " needs a value");
      option->Apply(parsed, value);
      if (option->Action == saRestore || option->Action == saDelete) takesIds = option;
    } else if (equals != std::string::npos) {
      throw EScanUsage(name + " takes no value");
    } else if (option->Apply) {
      option->Apply(parsed, value);
    }

    // Only options that select a run get here; a second one is refused, named after the first.
    if (option->Action != saScan) {
      if (!command.empty()) throw EScanUsage(command + " and " + name + " cannot be combined");
      command = name;
      parsed.Action = option->Action;
    }
  }

  // Names the two options in the order they were given, whatever order the caller passes them in.
  auto refuse = [&](const TOption* first, const TOption* second) {
    bool inOrder = std::find(given.begin(), given.end(), first) <
                   std::find(given.begin(), given.end(), second);
    throw EScanUsage(std::string(inOrder ? first->Name : second->Name) + " and " +
                     (inOrder ? second->Name : first->Name) + " cannot be combined");
  };
  // Null only when no option selected a run. The run is then saScan, and every option that does
  // not select a run has the saScan bit, so refuse never gets null.
  const TOption* chooser = command.empty() ? nullptr : FindOption(command);
  // "--quarantine --db x": --db's mask is 1 and saListQuarantine's bit is 2, so the AND is 0 and
  // the message is "--quarantine and --db cannot be combined".
  for (const TOption* option : given)
    if ((option->GoesWith & (1u << parsed.Action)) == 0) refuse(option, chooser);
  // Checked after the per-run masks, so a run mismatch is reported before a clash of machines.
  // "--root / --windows C" gives "--root and --windows cannot be combined".
  for (const auto& [a, b] : Exclusive) {
    const TOption* first = FindOption(a);
    const TOption* second = FindOption(b);
    if (std::find(given.begin(), given.end(), first) != given.end() &&
        std::find(given.begin(), given.end(), second) != given.end())
      refuse(first, second);
  }
  return parsed;
}

}  // namespace grendix
