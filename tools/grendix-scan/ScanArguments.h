#pragma once

#include "app/Host.h"
#include "core/Errors.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace grendix {

// What one run of grendix-scan does.
enum TScanAction {
  saScan,
  saListQuarantine,
  saRestore,
  saRestoreLast,
  saDelete,
  saListTargets,
  saHelp,
  saVersion
};

struct TScanArguments {
  TScanAction Action = saScan;
  THostOptions Host;
  std::string Database;               // empty: tbdb.dat beside the program
  std::string Extensions;             // empty: extdb.dat beside the program
  bool Clean = false;                 // quarantine every found object after the scan
  std::vector<std::string> EntryIds;  // the quarantined objects of --restore and --delete
  std::string JsonFile;  // the report or the listing as JSON, "-" for standard output; empty: none
  bool Quiet = false;    // nothing on the terminal but errors
};

// A command line grendix-scan cannot make sense of; the text says why.
class EScanUsage : public EGrendixError {
 public:
  using EGrendixError::EGrendixError;
};

// The synopsis, printed after a usage error; --help prints it followed by the help text.
extern const char* const ScanSynopsis;
extern const char* const ScanHelp;

// Reads ARGS (without the program name) from left to right; "--name value" and "--name=value"
// are the same, -h is --help and -V --version. --help and --version end the reading where they
// stand. --restore and --delete take every word up to the next option as one more ID. Throws
// EScanUsage for an unknown option, a missing or empty value, an option given twice, a word
// that is no option, two options that each select what the run does, an option that the
// selected run does not take, and two options that choose different machines to scan.
TScanArguments ParseScanArguments(const std::vector<std::string>& args);

// Refuses (EGrendixError) a run of ARGS over every user by anyone but root, EFFECTIVEUSER
// being the process's effective user ID.
void CheckEveryUserAllowed(const TScanArguments& args, uid_t effectiveUser);

// Every option ParseScanArguments takes.
std::vector<std::string> ScanOptionNames();

}  // namespace grendix
