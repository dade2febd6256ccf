#include "database/TemplateExpander.h"
#include "database/PathTemplate.h"
#include "platform/FixedSystemFolders.h"
#include "platform/TemplateValues.h"
#include "support/AnnsMachine.h"

#include <gtest/gtest.h>

#include "core/AnsiText.h"

#include <bitset>
#include <cctype>
#include <exception>
#include <optional>
#include <vector>

namespace grendix {
namespace {

using test::AnnsMachine;

// Values that hold tokens, or halves of them, so that later steps find what earlier ones put in.
TFixedSystemFolders TokenValues() {
  TFixedSystemFolders folders;
  folders.SetWindowsFolder("X:\\%%USER%%");
  folders.SetUserName("%%");
  folders.SetSpecialFolder(CSIDL_APPDATA, "%%AppDataFolder%%\\%%MD%%");
  folders.SetSpecialFolder(CSIDL_PERSONAL, "D:\\Docs[Win32Root]");
  folders.SetTempFolder("[programfiles32root");
  folders.SetProgramFilesFolder("%%af");
  return folders;
}

struct TMachine {
  const char* Name;
  TFixedSystemFolders Folders;
};

std::vector<TMachine> Machines() {
  // A user name of letters alone could join the text around it into a token; the upper case
  // must go wherever a later step follows.
  TFixedSystemFolders bob = AnnsMachine();
  bob.SetUserName("Bob7");
  bob.SetWindowsFolder("C:\\WinDows");
  bob.SetSpecialFolder(CSIDL_PERSONAL, "D:\\Bob's Docs");
  std::vector<TMachine> machines = {
      {"Ann", AnnsMachine()}, {"token values", TokenValues()}, {"Bob", bob}};
  const struct {
    const char* Name;
    TRegistryRoot Root;
    const char* Key;
  } failures[] = {{"ProgramFilesDir", rrLocalMachine, MachineVersionKey},
                  {"Local AppData", rrCurrentUser, ShellFoldersKey},
                  {"CommonFilesDir", rrLocalMachine, MachineVersionKey}};
  for (const auto& failure : failures) {
    TFixedSystemFolders folders = AnnsMachine();
    folders.SetRegistryFailure(failure.Root, failure.Key, failure.Name);
    machines.push_back({failure.Name, folders});
  }
  return machines;
}

std::vector<std::string> Templates() {
  std::vector<std::string> templates = {
      "C:\\Program Files\\Foo",
      "",
      "C:\\Foo[1]",
      "C:\\50%\\Foo",
      "%%md%%\\Foo",
      "%%MyDocuments%%\\%%md%%",
      "%%appdatafolder%%\\A\\%%AF%%",
      "%%%%af%%%%",
      "%%%af%%",
      "[[win32root]]",
      "%%user%%%%user%%%%user%%",
      "%%nosuchtoken%%\\X",
      "[Win32Root]\\[programfiles32root]\\%%localappdatafolder%%\\%%CFF%%\\%%USER%%",
      "%%wintemp%%]\\%%user%%af%%",
      "%%user%%af%%",
      "C:\\Users\\%%USER%%\\Foo",
      "%%user%%",
      "x%%user%%\\y",
      "%%root%%\\%%user%%",
      "%%user%%\\%%user%%.%%md%%",
      "[win32root]%%user%%",
      "%%user%%%%md%%",
      "%%wintemp%%\\..\\%%af%%\\.\\x",
  };
  for (std::string_view token : PathTemplateTokens()) {
    std::string upper(token);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    templates.push_back(upper + "\\Sub");
    templates.push_back("x" + std::string(token) + std::string(token));
  }
  return templates;
}

// One expander serves every line of a scan; it must give what a fresh expansion of each line
// gives.
TEST(TemplateExpander, GivesWhatExpandPathTemplateGives) {
  const std::vector<std::string> templates = Templates();
  for (TMachine& machine : Machines()) {
    TFixedSystemFolders perScan = machine.Folders;
    TTemplateExpander expander(perScan);
    for (const std::string& pathTemplate : templates)
      EXPECT_EQ(expander.Expand(pathTemplate), ExpandPathTemplate(pathTemplate, machine.Folders))
          << pathTemplate << " on " << machine.Name;
  }
}

// A template cut into pieces, its steps' values put in as the expander holds them, must read as
// the expander gives it wherever the cut is taken; a value that could make or join a token must
// refuse the cut where it would.
TEST(CutPathTemplate, JoinedPiecesGiveTheExpansion) {
  const std::vector<std::string> templates = Templates();
  size_t cut = 0, refused = 0;
  for (TMachine& machine : Machines()) {
    std::bitset<PathTemplateTokenCount> plain, closed;
    std::vector<std::string> values;
    // The pieces stand for a machine whose look-ups all answer.
    bool answers = true;
    for (size_t step = 0; step < PathTemplateTokenCount && answers; ++step) {
      std::string value;
      try {
        value = PathTemplateValue(step, machine.Folders);
      } catch (const std::exception&) {
        answers = false;
      }
      plain[step] = IsPlainTemplateValue(value);
      closed[step] = IsClosedTemplateValue(value);
      if (step + 1 < PathTemplateTokenCount) value = AnsiLowerCase(value);
      values.push_back(value);
    }
    if (!answers) continue;
    for (const std::string& pathTemplate : templates) {
      std::optional<std::vector<TTemplatePiece>> pieces =
          CutPathTemplate(pathTemplate, plain, closed);
      if (!pieces) {
        ++refused;
        continue;
      }
      ++cut;
      std::string joined;
      for (const TTemplatePiece& piece : *pieces)
        joined += piece.Step == TTemplatePiece::Literal ? piece.Text : values[piece.Step];
      EXPECT_EQ(joined, ExpandPathTemplate(pathTemplate, machine.Folders))
          << pathTemplate << " on " << machine.Name;
    }
  }
  // Both ways are taken: the comparison covers most templates, and the token values are refused.
  EXPECT_GT(cut, templates.size() * 3 / 2);
  EXPECT_GT(refused, 10u);
}

TEST(CutPathTemplate, AValueOfLettersIsCutOnlyBetweenBorders) {
  std::bitset<PathTemplateTokenCount> plain, closed;
  plain.set();
  closed.set();
  const size_t user = 6;
  ASSERT_EQ(PathTemplateTokens()[user], "%%user%%");
  plain.reset(user);
  const struct {
    const char* Template;
    bool Cut;
  } cases[] = {
      {"C:\\Users\\%%user%%\\x", true}, {"%%user%%", true},
      {"%%user%%.txt", true},           {"x%%user%%", false},
      {"%%user%%af%%", false},          {"[win32root]%%user%%", false},
      {"%%user%%%%user%%", false},
  };
  for (const auto& c : cases) {
    std::optional<std::vector<TTemplatePiece>> pieces = CutPathTemplate(c.Template, plain, closed);
    EXPECT_EQ(pieces.has_value(), c.Cut) << c.Template;
  }
  closed.reset(user);
  EXPECT_FALSE(CutPathTemplate("C:\\Users\\%%user%%\\x", plain, closed));
  // Without marks a template is one piece, in its own case.
  std::optional<std::vector<TTemplatePiece>> asIs = CutPathTemplate("C:\\Foo", plain, closed);
  ASSERT_TRUE(asIs);
  ASSERT_EQ(asIs->size(), 1u);
  EXPECT_EQ(asIs->front().Text, "C:\\Foo");
}

TEST(TemplateExpander, LooksUpEachValueOncePerExpander) {
  TFixedSystemFolders folders = AnnsMachine();
  {
    TTemplateExpander expander(folders);
    expander.Expand("C:\\Plain\\Path");
    EXPECT_EQ(folders.LookupCount(), 0);
    for (int i = 0; i < 3; ++i) expander.Expand("%%af%%\\Foo" + std::to_string(i));
    EXPECT_EQ(folders.LookupCount(), static_cast<int>(PathTemplateTokenCount));
  }
  // A raising look-up is not asked again, and the steps after it are never looked up.
  TFixedSystemFolders failing = AnnsMachine();
  failing.SetRegistryFailure(rrLocalMachine, MachineVersionKey, "ProgramFilesDir");
  TTemplateExpander expander(failing);
  EXPECT_EQ(expander.Expand("[Win32Root]\\%%AF%%"), "c:\\windows\\%%af%%");
  EXPECT_EQ(expander.Expand("[programfiles32root]"), "[programfiles32root]");
  EXPECT_EQ(failing.LookupCount(), 3);
}

TEST(TemplateExpander, ANewExpanderSeesChangedValues) {
  TFixedSystemFolders folders = AnnsMachine();
  EXPECT_EQ(TTemplateExpander(folders).Expand("%%user%%"), "ann");
  folders.SetUserName("Bob");
  EXPECT_EQ(TTemplateExpander(folders).Expand("%%user%%"), "bob");
}

}  // namespace
}  // namespace grendix
