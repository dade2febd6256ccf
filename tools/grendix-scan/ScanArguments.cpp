#include "ScanArguments.h"

#include <set>

namespace grendix {

const char* const ScanSynopsis =
    "usage: grendix-scan [--db FILE] [--values FILE] [--root DIR] [--clean] [--quiet]\n"
    "       grendix-scan --quarantine [--json FILE]\n"
    "       grendix-scan --restore ID\n"
    "       grendix-scan --delete ID\n"
    "       grendix-scan --help | --version\n";

const char* const ScanHelp =
    "\n"
    "Looks for the folders of the signature database on this machine and prints the scan log.\n"
    "Exit status: 0 nothing found, 1 objects found (with --clean: every one quarantined),\n"
    "3 with --clean: at least one object left in place, 2 error.\n"
    "\n"
    "  --db FILE       the signature database (default: tbdb.dat beside the program)\n"
    "  --values FILE   fixed folder values, lines name=value as grendix-db expand reads them\n"
    "  --root DIR      the folder that drive letters of expanded paths map to (default: /)\n"
    "  --clean         after the scan, move every found object into the quarantine\n"
    "  --quiet         no progress of the scan and clean on standard error (shown there\n"
    "                  only when it is a terminal)\n"
    "  --quarantine    list the quarantined objects, one a line: ID, state, where it lies,\n"
    "                  where it came from, name, size, separated by tabs; a backslash, tab,\n"
    "                  carriage return or line feed in a field is written \\\\, \\t, \\r or \\n\n"
    "  --json FILE     with --quarantine: the list as a JSON array, written to FILE (replaced\n"
    "                  whole) or, for FILE -, to standard output\n"
    "  --restore ID    move the quarantined object ID back to where it was taken from\n"
    "  --delete ID     delete the quarantined object ID for good\n"
    "  --help          print this help\n"
    "  --version       print the program's version and its database's\n";

namespace {

using TApply = void (*)(TScanArguments&, const std::string&);

struct TOption {
  const char* Name;
  bool TakesValue;
  // What the run does when the option is given; saScan for options that only set something.
  TScanAction Action;
  TApply Apply;
};

const TOption Options[] = {
    {"--db", true, saScan, [](TScanArguments& a, const std::string& v) { a.Database = v; }},
    {"--values", true, saScan,
     [](TScanArguments& a, const std::string& v) { a.Host.ValuesFile = v; }},
    {"--root", true, saScan, [](TScanArguments& a, const std::string& v) { a.Host.DriveRoot = v; }},
    {"--quarantine", false, saListQuarantine, nullptr},
    {"--clean", false, saScan, [](TScanArguments& a, const std::string&) { a.Clean = true; }},
    {"--quiet", false, saScan, [](TScanArguments& a, const std::string&) { a.Quiet = true; }},
    {"--json", true, saScan, [](TScanArguments& a, const std::string& v) { a.Json = v; }},
    {"--restore", true, saRestore, [](TScanArguments& a, const std::string& v) { a.EntryId = v; }},
    {"--delete", true, saDelete, [](TScanArguments& a, const std::string& v) { a.EntryId = v; }},
    {"--help", false, saHelp, nullptr},
    {"--version", false, saVersion, nullptr},
};

const TOption* FindOption(const std::string& name) {
  for (const TOption& option : Options)
    if (name == option.Name) return &option;
  return nullptr;
}

}  // namespace

std::vector<std::string> ScanOptionNames() {
  std::vector<std::string> names;
  for (const TOption& option : Options) names.push_back(option.Name);
  return names;
}

TScanArguments ParseScanArguments(const std::vector<std::string>& args) {
  TScanArguments parsed;
  std::set<std::string> seen;
  std::string command;  // the option that chose the action, for the message on a second one
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word.rfind("--", 0) != 0 || word == "--")
      throw EScanUsage("unexpected argument \"" + word + "\"");
    const size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    const TOption* option = FindOption(name);
    if (option == nullptr) throw EScanUsage("unknown option " + name);
    if (option->Action == saHelp || option->Action == saVersion) {
      if (equals != std::string::npos) throw EScanUsage(name + " takes no value");
      parsed.Action = option->Action;
      return parsed;
    }
    if (!seen.insert(name).second) throw EScanUsage(name + " is given twice");

    std::string value;
    if (option->TakesValue) {
      if (equals != std::string::npos)
        value = word.substr(equals + 1);
      else if (i + 1 < args.size())
        value = args[++i];
      if (value.empty()) throw EScanUsage(name + " needs a value");
      option->Apply(parsed, value);
    } else if (equals != std::string::npos) {
      throw EScanUsage(name + " takes no value");
    } else if (option->Apply) {
      option->Apply(parsed, value);
    }

    if (option->Action != saScan) {
      if (!command.empty()) throw EScanUsage(command + " and " + name + " cannot be combined");
      command = name;
      parsed.Action = option->Action;
    }
  }
  if (parsed.Action != saScan && (parsed.Clean || !parsed.Database.empty()))
    throw EScanUsage(command + " cannot be combined with " + (parsed.Clean ? "--clean" : "--db"));
  if (!parsed.Json.empty() && parsed.Action != saListQuarantine)
    throw EScanUsage("--json needs --quarantine");
  return parsed;
}

}  // namespace grendix
