#include "database/TemplateExpander.h"
#include "database/PathTemplate.h"
#include "platform/FixedSystemFolders.h"
#include "platform/TemplateValues.h"
#include "support/AnnsMachine.h"

#include <gtest/gtest.h>

#include <cctype>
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
  std::vector<TMachine> machines = {{"Ann", AnnsMachine()}, {"token values", TokenValues()}};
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
