// The readers of outside data that start entries come from: task XML, shortcuts, autostart
// files, and the paths a command line names.
#include "core/Errors.h"
#include "leftovers/CommandPaths.h"
#include "leftovers/DesktopEntry.h"
#include "leftovers/ShellLink.h"
#include "leftovers/ShellLinkBuilder.h"
#include "leftovers/TaskFile.h"

#include <gtest/gtest.h>

namespace grendix {
namespace {

// Each ASCII byte is followed by a zero byte after the FF FE mark, so "ab" becomes FF FE 'a' 0 'b'
// 0.
std::string Utf16LeWithMark(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// Two Exec actions must be found and ExecSomethingElse skipped; &amp;, &quot; and &#x5C; must be
// decoded, and the empty <Arguments/> must read as "".
const std::string TaskXml =
    "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
    "<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\r\n"
    "  <Actions Context=\"Author\">\r\n"
    "    <Exec>\r\n"
    "      <Command>\"%ProgramFiles%\\Conduit\\Update &amp; Fix.exe\"</Command>\r\n"
    "      <Arguments>/check &quot;C:\\Conduit&#x5C;x.ini&quot;</Arguments>\r\n"
    "    </Exec>\r\n"
    "    <Exec><Command>C:\\Windows\\notepad.exe</Command><Arguments/></Exec>\r\n"
    "    <ExecSomethingElse><Command>ignored</Command></ExecSomethingElse>\r\n"
    "  </Actions>\r\n"
    "</Task>\r\n";

TEST(TaskFile, ReadsEveryExecActionInEitherEncoding) {
  // The same text is given as UTF-16LE with its mark, as plain bytes, and after the UTF-8 mark,
  // even though the declaration names UTF-16 in each case.
  for (const std::string& bytes : {Utf16LeWithMark(TaskXml), TaskXml, "\xEF\xBB\xBF" + TaskXml}) {
    std::vector<TTaskAction> actions = ReadTaskActions(bytes);
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].Command, "\"%ProgramFiles%\\Conduit\\Update & Fix.exe\"");
    EXPECT_EQ(actions[0].Arguments, "/check \"C:\\Conduit\\x.ini\"");
    EXPECT_EQ(actions[1].Command, "C:\\Windows\\notepad.exe");
    EXPECT_EQ(actions[1].Arguments, "");
  }
}

TEST(TaskFile, RefusesWhatIsNoTaskOrIsCutShort) {
  // Cut just before the first </Command>, so the document is never closed.
  const std::string cut = TaskXml.substr(0, TaskXml.find("</Command>"));
  // The cases are a root other than Task, the cut text plain and in UTF-16, the mark alone, and
  // empty input.
  for (const std::string& bytes :
       {std::string("<Other><Exec><Command>x</Command></Exec></Other>"), cut, Utf16LeWithMark(cut),
        std::string("\xFF\xFE", 2), std::string()}) {
    // The size is printed because the bytes themselves may not be printable.
    EXPECT_THROW(ReadTaskActions(bytes), EGrendixError) << bytes.size();
  }
  // Input one byte over MaxTaskFileBytes must be refused too.
  EXPECT_THROW(ReadTaskActions(std::string(MaxTaskFileBytes + 1, ' ')), EGrendixError);
}

// A Unicode local path is preferred over the short ANSI one; with no ID list and no LinkInfo, the
// target comes from the environment block.
TEST(ShellLink, TakesTheLocalPathTheEnvironmentTargetAndTheArguments) {
  struct TCase {
    std::string Name;
    test::TShellLinkParts Parts;
    std::string Target, Arguments;
  } cases[] = {
      {"ANSI local path",
       {"C:\\Program Files\\Babylon\\tb.exe", u"", u"/silent", u""},
       "C:\\Program Files\\Babylon\\tb.exe",
       "/silent"},
      {"Unicode local path first",
       {"C:\\PROGRA~1\\Zoe\\a.exe", u"C:\\Program Files\\Zo\u00eb\\a.exe", u"", u""},
       "C:\\Program Files\\Zo\u00eb\\a.exe",
       ""},
      {"environment target alone",
       {"", u"", u"-x \"C:\\y z\"", u"%ProgramFiles%\\Ask\\a.exe", false},
       "%ProgramFiles%\\Ask\\a.exe",
       "-x \"C:\\y z\""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TShellLink link = ReadShellLink(test::ShellLinkBytes(c.Parts));
    EXPECT_EQ(link.Target, c.Target);
    EXPECT_EQ(link.Arguments, c.Arguments);
  }
}

TEST(ShellLink, RefusesWhatIsNoShortcutOrRunsPastItsEnd) {
  const std::string whole =
      test::ShellLinkBytes({"C:\\Program Files\\Babylon\\tb.exe", u"", u"/silent", u""});
  std::string wrongClass = whole;
  wrongClass[4] = 0x02;
  std::string hugeInfo = whole;
  // The offset is the 0x4C header plus the ID list's 2-byte size and its 6 bytes; the size 77
  // becomes 127, so LinkInfo would end at 211 in a shortcut of 181 bytes.
  hugeInfo[0x4C + 8] = '\x7F';  // the LinkInfo's size, far past the end
  // Every cut inside its structures is refused, never read past.
  for (size_t size = 0; size + 4 < whole.size(); size += 7)
    EXPECT_THROW(ReadShellLink(whole.substr(0, size)), EGrendixError) << size;
  // The changed byte lies in the fixed 16 bytes written right after the header size.
  EXPECT_THROW(ReadShellLink(wrongClass), EGrendixError);
  EXPECT_THROW(ReadShellLink(hugeInfo), EGrendixError);
}

// Only Exec under [Desktop Entry] counts, so the one under [Other] is ignored; spaces around '='
// are allowed; %U is dropped and %% gives %; a group without Exec gives no words.
TEST(DesktopEntry, SplitsTheExecLineOfTheDesktopEntryGroup) {
  struct TCase {
    std::string Text;
    std::vector<std::string> Words;
  } cases[] = {
      {"[Desktop Entry]\nType=Application\nExec=/opt/babylon/tb --tray %U\n",
       {"/opt/babylon/tb", "--tray"}},
      {"[Desktop Entry]\nExec=\"/opt/Ask Toolbar/run\" \"a \\\"b\\\"\" 100%%\n",
       {"/opt/Ask Toolbar/run", "a \"b\"", "100%"}},
      {"# comment\n[Other]\nExec=/wrong\n[Desktop Entry]\nExec = env A=1 /opt/x\\s y\n",
       {"env", "A=1", "/opt/x", "y"}},
      {"[Desktop Entry]\nName=No command\n", {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(ReadDesktopExec(c.Text), c.Words) << c.Text;
  // Exec outside any group is refused, and so is a quote that never closes.
  EXPECT_THROW(ReadDesktopExec("Exec=/x\n"), EGrendixError);
  EXPECT_THROW(ReadDesktopExec("[Desktop Entry]\nExec=\"/x\n"), EGrendixError);
}

// An unquoted command yields the whole line, then each shorter prefix ending at a space; paths
// after /dir= or in quotes are named too, with a trailing backslash or ",1" dropped; a blank
// command gives none.
TEST(CommandPaths, NamesTheProgramAndEveryFullPathArgument) {
  struct TCase {
    std::string Command;
    std::vector<std::string> Paths;
  } cases[] = {
      {"\"C:\\Program Files\\Babylon\\tb.exe\" /silent", {"C:\\Program Files\\Babylon\\tb.exe"}},
      {"C:\\Program Files\\Babylon\\tb.exe /s",
       {"C:\\Program Files\\Babylon\\tb.exe /s", "C:\\Program Files\\Babylon\\tb.exe",
        "C:\\Program"}},
      {"rundll32.exe \"C:\\ProgramData\\Ask\\a.dll\",Start",
       {"rundll32.exe \"C:\\ProgramData\\Ask\\a.dll\",Start", "rundll32.exe",
        "C:\\ProgramData\\Ask\\a.dll"}},
      {"C:\\Windows\\x.exe /dir=D:\\Conduit\\ c:\\a,b\\c.exe,1",
       {"C:\\Windows\\x.exe /dir=D:\\Conduit\\ c:\\a,b\\c.exe,1",
        "C:\\Windows\\x.exe /dir=D:\\Conduit", "C:\\Windows\\x.exe", "D:\\Conduit",
        "c:\\a,b\\c.exe"}},
      {"  ", {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(CommandPaths(c.Command), c.Paths) << c.Command;
  // Only a trailing icon index is removed; inside quotes the comma belongs to the path, and the
  // quotes go.
  EXPECT_EQ(WithoutIconIndex("C:\\a\\b.exe,0"), "C:\\a\\b.exe");
  EXPECT_EQ(WithoutIconIndex("\"C:\\a,1\\b.ico\""), "C:\\a,1\\b.ico");
}

}  // namespace
}  // namespace grendix
