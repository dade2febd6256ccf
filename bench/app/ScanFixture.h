#pragma once
// The scan the window benchmarks measure: 100,000 database lines over the three token families,
// every hundredth naming a folder that exists under a home of its own.

#include "core/TextList.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace grendix::bench {

constexpr int kScanLines = 100000;
constexpr int kFoundEvery = 100;  // 1,000 found objects

inline void FillDatabase(TTextList& lines) {
  const char* templates[] = {"%%appdatafolder%%\\Vendor", "%%af%%\\Bar",
                             "[programfiles32root]\\Tool", "%%localappdatafolder%%\\Helper"};
  for (int i = 0; i < kScanLines; ++i)
    lines.Add(templates[i % 4] + std::to_string(i) + "=;Adware " + std::to_string(i) + ";");
}

// Makes the folders FillDatabase's lines find under a fresh home NAME in the temporary folder and
// points HOME and the XDG folders there; returns the home, which the caller removes.
inline std::string MakeScanTree(const std::string& name) {
  const std::string home = (std::filesystem::temp_directory_path() / name).string();
  std::filesystem::remove_all(home);
  const std::string config = home + "/.config", data = home + "/.local/share";
  for (int i = 0; i < kScanLines; i += kFoundEvery) {
    if (i % 4 == 0) std::filesystem::create_directories(config + "/Vendor" + std::to_string(i));
    if (i % 4 == 1) std::filesystem::create_directories(config + "/Bar" + std::to_string(i));
    if (i % 4 == 3) std::filesystem::create_directories(data + "/Helper" + std::to_string(i));
  }
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  return home;
}

}  // namespace grendix::bench
