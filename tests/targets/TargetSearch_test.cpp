#include "targets/TargetSearch.h"

#include "database/PathTemplate.h"
#include "targets/TargetTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace grendix {
namespace {

using test::TTargetTree;

// What a search must give: every profile and view expanding the template on its own.
std::vector<TFolderHit> EachPassAlone(const TTarget& target, const std::string& pathTemplate) {
  std::vector<TFolderHit> hits;
  for (size_t profile = 0; profile < target.Profiles().size(); ++profile)
    for (TRegistryBits view : target.Views()) {
      std::string expanded = ExpandPathTemplate(pathTemplate, *target.Folders(profile, view));
      std::optional<std::string> found = target.Resolver().Resolve(expanded);
      if (!found) continue;
      const std::string& name = target.Profiles()[profile].Name;
      auto hit = std::find_if(hits.begin(), hits.end(),
                              [&](const TFolderHit& h) { return h.Path == *found; });
      if (hit == hits.end())
        hits.push_back({expanded, *found, *found, {name}});
      else if (std::find(hit->Profiles.begin(), hit->Profiles.end(), name) == hit->Profiles.end())
        hit->Profiles.push_back(name);
    }
  return hits;
}

// Templates that lean on the order of replacement, on the text after a value (names, "." and
// "..", doubled and trailing separators, case), and every line of the shipped database.
std::vector<std::string> Templates() {
  std::vector<std::string> templates = {
      "%%profilefolder%%\\%%user%%",
      "[win32root]\\%%user%%",
      "%%app[win32root]datafolder%%\\x",
      "[system32root]\\wow",
      "%%commonfilesfolder%%\\searchprotect",
      "%%cff%%\\bar",
      "%%templatesfolder%%",
      "c:\\program files (x86)\\conduit",
      "%%root%%\\program files (x86)\\conduit",
      "\\Program Files\\Common Files\\SearchProtect",
      "%%appdatafolder%%",
      "%%AppDataFolder%%\\",
      "%%af%%\\\\BABYLONTOOLBAR\\",
      "%%af%%/BabylonToolbar",
      "%%af%%\\.\\BabylonToolbar",
      "%%af%%\\..\\Roaming\\BabylonToolbar",
      "%%localappdatafolder%%\\..\\..",
      "%%af%%BabylonToolbar",
      "%%root%%\\users\\%%user%%\\%%user%%",
      "%%prf%%\\%%user%%",
      "%%prf%%\\..\\%%user%%\\appdata\\local\\conduit",
      "[programfiles32root]\\..\\program files\\common files\\searchprotect",
  };
  std::ifstream shipped(GRENDIX_SOURCE_DIR "/resources/signatures.txt");
  for (std::string line; std::getline(shipped, line);)
    if (size_t equals = line.find('='); equals != std::string::npos)
      templates.push_back(line.substr(0, equals));
  return templates;
}

// Returns how many hits the search gave, so that a caller can tell the comparison found some.
size_t ExpectEachPassAlone(const TTarget& target) {
  const std::vector<std::string> templates = Templates();
  EXPECT_GT(templates.size(), 100u);
  TTargetSearch search(target);
  size_t hits = 0;
  for (const std::string& t : templates) {
    SCOPED_TRACE(t);
    std::vector<TFolderHit> expected = EachPassAlone(target, t);
    std::string shown;
    std::vector<TFolderHit> found = search.Find(t, shown);
    EXPECT_EQ(shown, ExpandPathTemplate(t, *target.Folders(0, target.Views().front())));
    EXPECT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < std::min(found.size(), expected.size()); ++i) {
      EXPECT_EQ(found[i].Expanded, expected[i].Expanded);
      EXPECT_EQ(found[i].Path, expected[i].Path);
      EXPECT_EQ(found[i].Location, found[i].Path);
      EXPECT_EQ(found[i].Profiles, expected[i].Profiles);
    }
    hits += found.size();
  }
  return hits;
}

// A search expands a template once for all the passes whose values of its tokens agree, and goes
// on from a value's folder for the names after it; the result must be what each pass alone gives.
TEST(TargetSearch, GivesWhatEachProfileAndViewGivesAlone) {
  TTargetTree tree;
  tree.Software(true, {{"S-1-5-21-1-1001", "%SystemDrive%\\Users\\ann"},
                       {"S-1-5-21-1-1002", "C:\\Users\\bob"},
                       {"S-1-5-21-1-1003", "C:\\Users\\cy"}});
  tree.NtUser("Users/ann");
  tree.NtUser("Users/bob", [](test::THiveBuilder& hive) {
    hive.SetString(test::UserShellFolders, "AppData", "C:\\Roaming\\bob", true);
  });
  tree.NtUser("Users/cy");
  tree.Folders({"Windows/SysWOW64", "Users/ann/AppData/Roaming/BabylonToolbar",
                "Roaming/bob/BabylonToolbar", "Users/cy/AppData/Local/Conduit",
                "Program Files (x86)/Conduit", "Program Files/Common Files/SearchProtect",
                "Program Files (x86)/Common Files/Bar", "ProgramData/AskPartnerNetwork",
                "Users/ann/Templates", "Users/bob/bob", "Users/cy/cy", "Windows/SysWOW64/Wow",
                "Windows/ann"});
  std::unique_ptr<TTarget> target = TTarget::OpenWindows(tree.Path());
  EXPECT_GE(ExpectEachPassAlone(*target), 25u);  // the planted folders are found
}

// Profiles whose names hold what a token is made of, or nothing but letters and digits, and two
// profiles of one name: their templates take the slower ways, which must agree all the same.
TEST(TargetSearch, NamesThatCouldMakeTokensGiveWhatEachPassGivesAlone) {
  TTargetTree tree;
  tree.Software(true, {{"S-1-5-21-1-1001", "C:\\Users\\[Dev]"},
                       {"S-1-5-21-1-1002", "C:\\Users\\Ops7"},
                       {"S-1-5-21-1-1003", "C:\\Users\\50%off"},
                       {"S-1-5-21-1-1004", "C:\\Other\\Ops7"}});
  for (const char* profile : {"Users/[Dev]", "Users/Ops7", "Users/50%off", "Other/Ops7"})
    tree.NtUser(profile);
  tree.Folders({"Windows/SysWOW64", "Users/[Dev]/AppData/Roaming/BabylonToolbar",
                "Users/Ops7/AppData/Roaming/BabylonToolbar", "Users/Ops7/Ops7",
                "Other/Ops7/AppData/Roaming/BabylonToolbar", "Users/50%off/AppData/Local/Conduit",
                "Program Files (x86)/Conduit"});
  std::unique_ptr<TTarget> target = TTarget::OpenWindows(tree.Path());
  ASSERT_EQ(target->Profiles().size(), 4u);
  EXPECT_GE(ExpectEachPassAlone(*target), 6u);
}

}  // namespace
}  // namespace grendix
