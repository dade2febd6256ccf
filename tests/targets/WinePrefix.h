#pragma once
// A real Wine prefix made by Wine itself (wineboot -i), for end-to-end tests.

#include "support/TempFolder.h"

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace grendix::test {

// The first of NAMES found on PATH, else the first existing of FALLBACKS.
inline std::string FindProgram(std::initializer_list<const char*> names,
                               std::initializer_list<const char*> fallbacks) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  for (const char* name : names) {
    size_t pos = 0;
    while (pos <= dirs.size()) {
      size_t end = dirs.find(':', pos);
      if (end == std::string::npos) end = dirs.size();
      std::string candidate = dirs.substr(pos, end - pos) + "/" + name;
      if (end > pos && ::access(candidate.c_str(), X_OK) == 0) return candidate;
      pos = end + 1;
    }
  }
  for (const char* fallback : fallbacks)
    if (::access(fallback, X_OK) == 0) return fallback;
  return std::string();
}

struct TWinePrefix {
  std::string Prefix;    // SCRATCH/prefix
  std::string Home;      // SCRATCH/home, the HOME Wine ran with
  std::string Error;     // why none was made: empty when it was
  bool Skipped = false;  // Wine is not installed
};

// Makes a prefix in SCRATCH with no display and no prompts for Mono or Gecko, Wine linking the
// profile's Documents into SCRATCH/home.
inline TWinePrefix MakeWinePrefix(const TTempFolder& scratch) {
  TWinePrefix made{scratch / "prefix", scratch / "home", "", false};
  std::string wine = FindProgram({"wine64", "wine"}, {"/usr/lib/wine/wine64"});
  std::string wineserver = FindProgram({"wineserver"}, {"/usr/lib/wine/wineserver"});
  if (wine.empty() || wineserver.empty()) {
    made.Skipped = true;
    made.Error = "Wine (Debian's wine64) is not installed: no real prefix to scan";
    return made;
  }
  std::filesystem::create_directories(made.Home);
  std::string environment = "env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX='" + made.Prefix +
                            "' HOME='" + made.Home +
                            "' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' ";
  int booted = std::system(
      (environment + "'" + wine + "' wineboot -i > '" + scratch.Path() + "/wineboot.log' 2>&1")
          .c_str());
  std::system((environment + "'" + wineserver + "' -w").c_str());
  if (booted != 0) made.Error = "wineboot failed:\n" + ReadFile(scratch / "wineboot.log");
  return made;
}

}  // namespace grendix::test
