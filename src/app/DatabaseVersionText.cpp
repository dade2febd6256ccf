/*
 * Turns a database load result into the version text and the --version line; a load counts as
 * loaded only when it reports no problem and holds at least one line.
 */
#include "app/DatabaseVersionText.h"

#include "core/Branding.h"

namespace grendix {

std::string DatabaseVersionText(const TDatabaseLoad& load) {
  return load.Problem.empty() && load.Lines > 0 ? std::string(BuildDate) : "not loaded";
}

std::string DatabaseVersionLine(const TDatabaseLoad& load) {
  if (load.Problem.empty() && load.Lines > 0)
    return "database version " + DatabaseVersionText(load) + ": " + std::to_string(load.Lines) +
           " lines in " + load.File;
  return "database " + load.File + " not loaded: " +
         (load.Problem.empty() ? std::string("it holds no signatures") : load.Problem);
}

}  // namespace grendix
