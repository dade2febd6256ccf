// The list of unwanted extensions: which browsers an entry counts for, and what the checker
// makes a maintainer fix.
#include "browsers/ExtensionList.h"
#include "core/Errors.h"
#include "database/Database.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace grendix {
namespace {

// Tests the list of unwanted extensions in three ways: text lines are parsed into a TExtensionList
// and looked up per browser family; the lines are packed into a marked file and loaded back; and
// each line is checked for findings a maintainer must fix. Lines wraps raw text into the TTextList
// that the list constructor, PackExtensionList and CheckExtensionLines all take. This lets each
// case be written as one string with newline separators.
TTextList Lines(const std::string& text) {
  TTextList lines;
  lines.SetText(text);
  return lines;
}

// Three distinct IDs of 32 lowercase letters; the checker cases accept these, but refuse a
// 31-letter prefix, 32 q's and 32 uppercase A's.
const std::string IdA(32, 'a'), IdB(32, 'b'), IdC(32, 'c');

TEST(ExtensionList, AStoreIdCountsForTheWholeChromiumFamilyAFirefoxIdForFirefox) {
  const TExtensionList list(Lines("# remark\n" + IdA + "=chrome;Bad Tab;adware;palant\n" + IdB +
                                  "=edge;;spyware;x\nhelper@evil.example=firefox;Helper;;own\n" +
                                  IdA + "=edge;Second;;dup\nno equals sign\n"));
  // Of the five lines, the remark and the line without '=' give nothing, and the second IdA line
  // (for edge) adds no entry, so three IDs remain.
  EXPECT_EQ(list.Count(), 3u);
  struct TCase {
    std::string Id;
    TBrowserFamily Family;
    const char* Name;  // nullptr: not listed for that family
  } cases[] = {
      {IdA, bfChromium, "Bad Tab"},
      {IdA, bfFirefox, nullptr},
      {IdB, bfChromium, IdB.c_str()},  // no name: the ID stands in
      {"helper@evil.example", bfFirefox, "Helper"},
      {"helper@evil.example", bfChromium, nullptr},
      {IdC, bfChromium, nullptr},
      {"", bfChromium, nullptr},
  };
  // An edge entry is found under bfChromium just as a chrome one is, and a firefox entry only
  // under bfFirefox; the second IdA line does not replace the name Bad Tab, and the empty ID and
  // unlisted IdC find nothing.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Id);
    const std::optional<TListedExtension> found = list.Find(c.Id, c.Family);
    if (!c.Name) {
      EXPECT_FALSE(found);
      continue;
    }
    // ASSERT ends this case before found is dereferenced when the lookup came back empty.
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Name, c.Name);
  }
}

TEST(ExtensionList, LoadsWhatThePackerWroteAndRefusesOtherFiles) {
  test::TTempFolder root;
  // Out of order, twice listed, a remark between: packed by ID, the first line of an ID counts.
  const std::string packed =
      PackExtensionList(Lines(IdC + "=chrome;Third;adware;x\r\n# remark\n" + IdA +
                              "=edge;First;spyware;palant\n" + IdC + "=chrome;Again;adware;y\n"));
  // The packed text has the mark on its own line, then IdA before IdC, with both IdC lines kept in
  // their source order, the remark dropped and the CR of the first line gone.
  EXPECT_EQ(packed, std::string(ExtensionListMark) + "\n" + IdA + "=edge;First;spyware;palant\n" +
                        IdC + "=chrome;Third;adware;x\n" + IdC + "=chrome;Again;adware;y\n");
  const TExtensionList list = LoadExtensionList(root.Write("extdb.dat", packed));
  // Two IDs, not three: the loader passes over the second IdC line, so Name stays Third.
  EXPECT_EQ(list.Count(), 2u);
  ASSERT_TRUE(list.Find(IdA, bfChromium));
  EXPECT_EQ(list.Find(IdA, bfChromium)->Origin, "palant");
  EXPECT_EQ(list.Find(IdC, bfChromium)->Name, "Third");
  EXPECT_EQ(list.Ids(bfChromium), (std::vector<std::string>{IdA, IdC}));

  // A signature database, the readable source and an empty file are no packed list.
  for (const std::string& other : {PackDatabase(Lines(IdA + "=chrome;Bad Tab;adware;palant\n")),
                                   IdA + "=chrome;Bad Tab;adware;palant\n", std::string()}) {
    const std::string file = root.Write("other.dat", other);
    // A load that returns counts as a failure; only an EGrendixError whose message says the file
    // is no list of unwanted browser extensions passes.
    try {
      LoadExtensionList(file);
      ADD_FAILURE() << "loaded " << other.size() << " bytes";
    } catch (const EGrendixError& error) {
      EXPECT_NE(std::string(error.what()).find("not a list of unwanted browser extensions"),
                std::string::npos)
          << error.what();
    }
  }
}

TEST(CheckExtensionLines, NamesWhatAMaintainerMustFix) {
  struct TCase {
    std::string Line;
    const char* Message;  // part of the one finding; nullptr: none
  } cases[] = {
      {IdA + "=chrome,edge;Bad;adware;palant", nullptr},
      {"# a remark", nullptr},
      {"helper@evil.example=firefox;Helper;adware;own", nullptr},
      {"no separator", "no \"ID=\""},
      {"=chrome;Bad;adware;x", "no \"ID=\""},
      {IdA.substr(0, 31) + "=chrome;Bad;adware;x", "no Chrome or Edge ID"},
      {std::string(32, 'q') + "=edge;Bad;adware;x", "no Chrome or Edge ID"},
      {std::string(32, 'A') + "=chrome;Bad;adware;x", "no Chrome or Edge ID"},
      {IdA + "=opera;Bad;adware;x", "unknown browser \"opera\""},
      {IdA + "=;Bad;adware;x", "no browser named"},
      {IdA + "=chrome;;adware;x", "empty name"},
      {IdA + "=chrome;Bad;adware", "found 3 fields"},
      {"bad id@x=firefox;Helper;adware;own", "no Firefox add-on ID"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    const auto findings = CheckExtensionLines(Lines(c.Line + "\n"));
    if (!c.Message) {
      // The streamed message is only built when the expectation fails, so findings[0] is read only
      // when a finding exists.
      EXPECT_TRUE(findings.empty()) << findings[0].Message;
      continue;
    }
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].Line, 1);
    EXPECT_NE(findings[0].Message.find(c.Message), std::string::npos) << findings[0].Message;
  }
  const auto duplicates = CheckExtensionLines(
      Lines(IdA + "=chrome;A;x;y\n" + IdB + "=chrome;B;x;y\n" + IdA + "=edge;A;x;y\n"));
  ASSERT_EQ(duplicates.size(), 1u);
  EXPECT_EQ(duplicates[0].Line, 3);
  EXPECT_NE(duplicates[0].Message.find("line 1"), std::string::npos);
}

TEST(CheckExtensionLines, TheShippedSourceIsClean) {
  TTextList lines;
  lines.SetText(test::ReadFile(GRENDIX_SOURCE_DIR "/resources/extensions.txt"));
  // More than 2000 lines proves the resource was actually read, so an empty read cannot pass as a
  // clean file.
  ASSERT_GT(lines.Count(), 2000);
  const auto findings = CheckExtensionLines(lines);
  EXPECT_TRUE(findings.empty()) << findings[0].Line << ": " << findings[0].Message;
}

}  // namespace
}  // namespace grendix
