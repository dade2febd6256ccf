/*
 * Runs the database tool through RunDbTool with string streams, so each test reads the exit code
 * and both outputs without a process. The tests cover packing and unpacking, failures that write
 * only to the error stream, the three exit codes of check, and expand with values read from a
 * file.
 */
#include "DbTool.h"
#include "database/Database.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace grendix {
namespace {

using test::TTempFolder;

// Code holds one of deOk, deFailure or deFindings, as the tests below compare.
struct TRun {
  int Code;
  std::string Out, Err;
};

TRun RunTool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int code = RunDbTool(args, out, err);
  return {code, out.str(), err.str()};
}

TEST(DbTool, PacksAndUnpacksTheLines) {
  TTempFolder folder;
  // The input has lone LF line ends, an empty middle line and no final line end.
  std::string text = folder.Write("s.txt", "%%af%%\\A=;A;\n\n[win32root]\\B=;B;");
  ASSERT_EQ(RunTool({"pack", text, folder / "tbdb.dat"}).Code, deOk);
  TTextList loaded;
  LoadDatabase(folder / "tbdb.dat", loaded);
  EXPECT_EQ(loaded.Lines(), (std::vector<std::string>{"%%af%%\\A=;A;", "", "[win32root]\\B=;B;"}));
  TRun unpack = RunTool({"unpack", folder / "tbdb.dat"});
  EXPECT_EQ(unpack.Code, deOk);
  // Unpack ends every line with LF, including the last, so it adds a "\n" the input lacked.
  EXPECT_EQ(unpack.Out, "%%af%%\\A=;A;\n\n[win32root]\\B=;B;\n");
}

// Every case must end with deFailure, print nothing on stdout and have the message somewhere in
// the error text. The final check shows no failing pack left out.dat behind.
TEST(DbTool, FailsClearlyAndWritesNothingOnBadInput) {
  TTempFolder folder;
  std::string good = folder.Write("good.txt", "%%af%%\\A=;A;\r\n");
  // "a=;A;\r\n" is 7 bytes, so the NUL sits at offset 7, which the message must name.
  std::string withNul = folder.Write("nul.txt", std::string("a=;A;\r\n\0b=;B;\r\n", 15));
  std::string plain = folder.Write("plain.dat", "not a database");
  TTextList lines;
  lines.SetText("%%af%%\\A=;A;\r\n");
  std::string packed = PackDatabase(lines);
  // Dropping the last four bytes loses the end marker. Check prefixes the path and says the file
  // is no database, while unpack gives only the reason.
  std::string cut = folder.Write("cut.dat", packed.substr(0, packed.size() - 4));
  struct TCase {
    std::vector<std::string> Args;
    std::string Message;
  };
  const TCase cases[] = {
      {{"unpack", folder / "missing.dat"}, "Cannot open file " + folder / "missing.dat"},
      {{"unpack", plain}, "not a signature database"},
      {{"check", plain}, "not a signature database"},
      {{"check", cut},
       cut + ": not a signature database (bzip2 stream ends before its end marker)"},
      {{"unpack", cut}, "ends before its end marker"},
      {{"check", "--text", folder / "missing.txt"}, "Cannot open file"},
      {{"pack", withNul, folder / "out.dat"}, "NUL byte at offset 7"},
      {{"pack", folder / "missing.txt", folder / "out.dat"}, "Cannot open file"},
      {{"pack", good, folder / "no/such/dir/out.dat"}, "Cannot create file"},
      {{"expand", "--values", folder / "missing.txt", "%%af%%"}, "Cannot open file"},
      {{"expand"}, "expand needs at least one TEMPLATE"},
      {{"frobnicate"}, "unknown command"},
      {{}, "no command given"},
  };
  for (const TCase& c : cases) {
    TRun run = RunTool(c.Args);
    EXPECT_EQ(run.Code, deFailure) << c.Message;
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "out.dat"));
}

// A clean text exits deOk, and any finding gives deFindings. Each finding prints as path:line:
// message.
TEST(DbTool, CheckExitsByWhatItFound) {
  TTempFolder folder;
  std::string clean = folder.Write("clean.txt", "%%af%%\\A=;A;\r\n[win32root]\\B=;B;\r\n");
  std::string dirty = folder.Write("dirty.txt", "%%af%%\\A=;A;\r\n%%af%%\\A=;again;\r\nx;y;\r\n");
  // Packing the dirty text lets the packed check report the same line numbers as the text.
  ASSERT_EQ(RunTool({"pack", dirty, folder / "dirty.dat"}).Code, deOk);
  EXPECT_EQ(RunTool({"check", "--text", clean}).Code, deOk);
  TRun text = RunTool({"check", "--text", dirty});
  EXPECT_EQ(text.Code, deFindings);
  EXPECT_EQ(text.Out, dirty + ":2: duplicate template: same folder as line 1\n" + dirty +
                          ":3: no \"=\": the line has no path template\n");
  TRun packed = RunTool({"check", folder / "dirty.dat"});
  EXPECT_EQ(packed.Code, deFindings);
  EXPECT_NE(packed.Out.find("dirty.dat:3: no \"=\""), std::string::npos);

  // The list of extensions is packed and checked in a form of its own; an ID listed twice
  // stays listed twice in the packed file, for the check to name.
  const std::string id(32, 'b');
  std::string list = folder.Write("list.txt", id + "=chrome;A;x;y\n" + id + "=edge;B;x;y\n");
  ASSERT_EQ(RunTool({"pack", "--extensions", list, folder / "extdb.dat"}).Code, deOk);
  TRun listed = RunTool({"check", "--extensions", folder / "extdb.dat"});
  EXPECT_EQ(listed.Code, deFindings);
  EXPECT_NE(listed.Out.find("extdb.dat:3: " + id + " is listed already on line 2"),
            std::string::npos)
      << listed.Out;
  // A signature database read as an extension list is a failure, not findings.
  EXPECT_EQ(RunTool({"check", "--extensions", folder / "dirty.dat"}).Code, deFailure);
}

TEST(DbTool, ExpandsWithFixedValues) {
  TTempFolder folder;
  std::string values =
      folder.Write("v.txt", "csidl.26=C:\\Users\\Ann\\AppData\\Roaming\nuser=Ann\n");
  TRun run =
      RunTool({"expand", "--values", values, "%%AF%%\\Foo", "%%user%%", "C:\\Plain", "%%cff%%\\x"});
  EXPECT_EQ(run.Code, deOk);
  // Expanded results come out lower case, a path with no token is left as it is, and cff has no
  // value here, so only "\x" remains.
  EXPECT_EQ(run.Out, "c:\\users\\ann\\appdata\\roaming\\foo\nann\nC:\\Plain\n\\x\n");
}

}  // namespace
}  // namespace grendix
