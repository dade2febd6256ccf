/*
 * Tests how TargetEntries builds the target chooser's list and how TargetEntryIndex finds the
 * current choice in it. The host entry comes first, then each found target with its folder and
 * users; a current choice that matches none is appended as one more entry. For root, an every-user
 * entry follows the host. TargetChoiceText gives the label shown for a choice.
 */
#include "app/TargetChoices.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace grendix {
namespace {

using Names = std::vector<std::string>;

// Joins name, folder and users with "|" so a whole list compares in one assertion.
Names Shown(const std::vector<TTargetEntry>& entries) {
  Names shown;
  for (const TTargetEntry& e : entries) shown.push_back(e.Name + "|" + e.Folder + "|" + e.Users);
  return shown;
}

struct TChoiceCase {
  const char* name;
  TScanTargetChoice current;  // paths relative to the scratch folder, "" for the host
  Names shown;                // with "T" standing for the scratch folder
  // Index expected from TargetEntryIndex; 3 means the current choice was appended as a fourth
  // entry.
  int chosen;
};

// The scratch folder holds the installation "win", the prefix "wine" and "link", a link to it.
TEST(TargetChoices, ThisComputerFirstThenWhatWasFoundAndTheCurrentOneChosen) {
  test::TTempFolder temp;
  std::filesystem::create_directories(temp / "win");
  std::filesystem::create_directories(temp / "wine");
  std::filesystem::create_symlink(temp / "wine", temp / "link");
  const std::vector<TFoundTarget> found = {{mkWindows, temp / "win", {"ann", "bob"}},
                                           {mkWine, temp / "wine", {}}};
  const TChoiceCase cases[] = {
      {"host",
       {},
       {"This computer||", "Windows installation|T/win|ann, bob", "Wine prefix|T/wine|"},
       0},
      {"found installation", {stWindows, "win"}, {}, 1},
      {"prefix through a link", {stWine, "link/"}, {}, 2},
      {"same folder, other kind", {stWindows, "wine"}, {}, 3},
      {"not found", {stWine, "elsewhere"}, {}, 3},
  };
  // Only the host case lists the expected entries; the others check only the count and the index.
  for (const TChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    TScanTargetChoice current = c.current;
    // Host choices carry no path, so only the others are made absolute.
    if (current.Kind != stHost) current.Path = temp / current.Path;
    const std::vector<TTargetEntry> entries = TargetEntries(found, current);
    if (!c.shown.empty()) {
      Names expected;
      for (std::string line : c.shown) {
        // For "Windows installation|T/win|ann, bob" the "T" after the first "|" becomes the
        // scratch path, giving that path followed by "/win".
        if (size_t t = line.find("|T/"); t != std::string::npos)
          line.replace(t + 1, 1, temp.Path());
        expected.push_back(line);
      }
      EXPECT_EQ(Shown(entries), expected);
    }
    // Four entries only when the current choice matched no found target and was appended.
    EXPECT_EQ(entries.size(), c.chosen == 3 ? 4u : 3u);
    ASSERT_EQ(TargetEntryIndex(entries, current), c.chosen);
    // The chosen entry keeps the kind of the current choice, including for an appended one.
    EXPECT_EQ(entries[static_cast<size_t>(c.chosen)].Choice.Kind, current.Kind);
  }
  // With the host as current, nothing for an unknown prefix is appended, so it has no index.
  EXPECT_EQ(TargetEntryIndex(TargetEntries(found, {}), {stWine, temp / "nowhere"}), -1);
  EXPECT_EQ(TargetChoiceText({}), "This computer");
  EXPECT_EQ(TargetChoiceText({stEveryUser, ""}), "Every user of this computer");
  // For root, every user comes right after this computer, and can be the one chosen.
  const std::vector<TTargetEntry> forRoot =
      TargetEntries(found, {stEveryUser, ""}, Names{"root", "ann"});
  ASSERT_EQ(forRoot.size(), 4u);
  EXPECT_EQ(forRoot[1].Name, "Every user of this computer");
  EXPECT_EQ(forRoot[1].Users, "root, ann");
  EXPECT_EQ(TargetEntryIndex(forRoot, {stEveryUser, ""}), 1);
  EXPECT_EQ(TargetEntryIndex(forRoot, {}), 0);
  EXPECT_EQ(TargetChoiceText({stWine, "/p"}), "Wine prefix /p");
  EXPECT_EQ(TargetChoiceText({stWindows, "/w"}), "Windows installation /w");
}

}  // namespace
}  // namespace grendix
