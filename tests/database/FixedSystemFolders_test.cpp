/*
 * Tests TFixedSystemFolders, which holds folder, user and registry values set by hand, and the
 * name=value text it is read from. With these fixed values, template expansion gives known
 * answers.
 */
#include "platform/FixedSystemFolders.h"
#include "core/Errors.h"
#include "database/PathTemplate.h"
#include "platform/TemplateValues.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace grendix {
namespace {

// CRLF and LF both end lines, and blank lines are skipped. A value runs from the first "=", so
// "C:\Common=Files" keeps its second "=". "csidl.N" sets special folder N, an empty value is
// allowed, and a CSIDL never given reads "".
TEST(SystemFolderValues, ReadsEveryName) {
  TFixedSystemFolders folders = ParseSystemFolderValues(
      "windows=C:\\WINDOWS\r\n"
      "system=C:\\WINDOWS\\system32\n"
      "\n"
      "programfiles=C:\\Program Files\n"
      "localappdata=C:\\Local\n"
      "commonfiles=C:\\Common=Files\n"
      "temp=C:\\Temp\n"
      "user=Ann\n"
      "csidl.26=C:\\Roaming\n"
      "csidl.5=\n",
      "values.txt");
  EXPECT_EQ(folders.WindowsFolder(), "C:\\WINDOWS");
  EXPECT_EQ(folders.SystemFolder(), "C:\\WINDOWS\\system32");
  EXPECT_EQ(ProgramFilesFolder(folders), "C:\\Program Files");
  EXPECT_EQ(LocalAppDataFolder(folders), "C:\\Local");
  EXPECT_EQ(CommonFilesFolder(folders), "C:\\Common=Files");
  EXPECT_EQ(folders.TempFolder(), "C:\\Temp");
  EXPECT_EQ(folders.CurrentUserName(), "Ann");
  EXPECT_EQ(folders.SpecialFolder(CSIDL_APPDATA), "C:\\Roaming");
  EXPECT_EQ(folders.SpecialFolder(CSIDL_PERSONAL), "");
  EXPECT_EQ(folders.SpecialFolder(CSIDL_COOKIES), "");  // not given: a failed look-up
  EXPECT_EQ(ExpandPathTemplate("%%af%%\\%%User%%", folders), "c:\\roaming\\ann");
}

TEST(SystemFolderValues, RejectsMalformedLinesNamingThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"windows=C:\\W\nno equals sign\n", "values.txt:2: expected name=value"},
      {"Windows=C:\\W\n", "values.txt:1: unknown name \"Windows\""},
      {"csidl.=x\n", "values.txt:1: unknown name \"csidl.\""},
      {"csidl.x=x\n", "values.txt:1: unknown name \"csidl.x\""},
      {"csidl.-1=x\n", "values.txt:1: unknown name \"csidl.-1\""},
      {" user=Ann\n", "values.txt:1: unknown name \" user\""},
      {"user=Ann\n\nuser=Bob\n", "values.txt:3: \"user\" is already given on line 1"},
  };
  for (const auto& [text, message] : cases) {
    try {
      ParseSystemFolderValues(text, "values.txt");
      ADD_FAILURE() << "accepted " << text;
    } catch (const EGrendixError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(message, 0), 0u) << error.what();
    }
  }
}

// A missing file raises EFOpenError rather than a parse error.
TEST(SystemFolderValues, UnreadableFileIsAnOpenError) {
  test::TTempFolder folder;
  EXPECT_THROW(LoadSystemFolderValues(folder / "missing.txt"), EFOpenError);
  EXPECT_EQ(LoadSystemFolderValues(folder.Write("v.txt", "user=Ann\n")).CurrentUserName(), "Ann");
}

// Key and value names ignore case, but the root must match. An unset value reads "", and a failure
// set for a name makes each read raise ERegistryException.
TEST(FixedSystemFolders, RegistryNamesIgnoreCaseAndFailuresRaise) {
  TFixedSystemFolders folders;
  folders.SetRegistryString(rrCurrentUser, "Software\\X", "Value", "data");
  EXPECT_EQ(folders.RegistryString(rrCurrentUser, "SOFTWARE\\x", "VALUE"), "data");
  EXPECT_EQ(folders.RegistryString(rrLocalMachine, "Software\\X", "Value"), "");
  folders.SetRegistryFailure(rrCurrentUser, "Software\\X", "Value");
  EXPECT_THROW(folders.RegistryString(rrCurrentUser, "Software\\X", "Value"), ERegistryException);
}

}  // namespace
}  // namespace grendix
