/*
 * Implements grendix-db's four commands: pack, unpack, expand and check. RunDbTool picks a handler
 * by the first argument, and each handler checks its own argument shape and returns a TDbExit
 * code. Exceptions thrown while reading, packing or writing reach RunDbTool, which prints them and
 * returns deFailure. Both unpack and check (without --text or --extensions) read through
 * ReadDatabase, which turns a decompress failure into an error that names the file. expand
 * resolves templates against this machine's folders or against fixed values loaded from a file.
 */
#include "DbTool.h"

#include "browsers/ExtensionList.h"
#include "core/AtomicFile.h"
#include "core/Errors.h"
#include "core/TextList.h"
#include "database/Database.h"
#include "database/DatabaseCheck.h"
#include "database/DecompressError.h"
#include "database/PathTemplate.h"
#include "platform/FixedSystemFolders.h"
#include "platform/HostSystemFolders.h"

#include <cstring>
#include <memory>

namespace grendix {
namespace {

constexpr const char* Usage =
    "usage: grendix-db pack [--extensions] TEXT OUT\n"
    "                                         write database file OUT from the lines of TEXT\n"
    "                                         (with --extensions: the list of unwanted browser\n"
    "                                         extensions, extdb.dat)\n"
    "       grendix-db unpack DB              print the lines of database file DB\n"
    "       grendix-db expand [--values FILE] TEMPLATE...\n"
    "                                         print each template's folder, with this machine's\n"
    "                                         folders or the name=value lines of FILE\n"
    "       grendix-db check [--text] [--extensions] DB\n"
    "                                         list what to fix in DB (with --text: in the\n"
    "                                         readable source; with --extensions: DB is the list\n"
    "                                         of unwanted browser extensions, extdb.dat); exit 1\n"
    "                                         when anything is found\n"
    "exit codes: 0 done, 1 check found problems, 2 error\n";

// Every wrong use prints its message and then the whole usage, and exits with deFailure (2).
int UsageError(std::ostream& err, const std::string& message) {
  err << "grendix-db: " << message << "\n" << Usage;
  return deFailure;
}

// The lines of a database file; throws on an unreadable file or one that does not decompress.
TTextList ReadDatabase(const std::string& path) {
  TTextList lines;
  try {
    lines.SetText(UnpackDatabase(ReadFile(path, MaxDatabaseFileBytes)));
  } catch (const EDecompressError& error) {
    // Rewords the decompress failure so the message says which file it was; RunDbTool catches and
    // prints it.
    throw EGrendixError(path + ": not a signature database (" + error.what() + ")");
  }
  return lines;
}

int Pack(const std::vector<std::string>& args, std::ostream& err) {
  // "--extensions" is only recognised as the word right after "pack" in a four-word call, so the
  // source is always the second-to-last argument. "pack a.txt out.db" gives source args[1]; "pack
  // --extensions a.txt out.db" gives source args[2].
  const bool extensions = args.size() == 4 && args[1] == "--extensions";
  if (args.size() != 3 && !extensions) return UsageError(err, "pack takes [--extensions] TEXT OUT");
  const std::string& source = args[args.size() - 2];
  std::string text = ReadFile(source, MaxDatabaseTextBytes);
  // The program stops reading at a NUL: every line after it would be lost without a word.
  if (size_t nul = text.find('\0'); nul != std::string::npos) {
    err << "grendix-db: " << source << ": NUL byte at offset " << nul
        << "; the lines after it would never load\n";
    return deFailure;
  }
  TTextList lines;
  lines.SetText(text);
  // The packed bytes are built before WriteFileAtomically is called, so a pack that throws never
  // reaches the write to OUT.
  WriteFileAtomically(args.back(), extensions ? PackExtensionList(lines) : PackDatabase(lines));
  return deOk;
}

int Unpack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) return UsageError(err, "unpack takes DB");
  TTextList lines = ReadDatabase(args[1]);
  for (const std::string& line : lines.Lines()) out << line << '\n';
  return deOk;
}

int Expand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // first is the index of the first template. "--values" is only taken right after "expand" and
  // uses up the next argument as FILE.
  size_t first = 1;
  std::unique_ptr<SystemFolders> folders;
  if (args.size() > 1 && args[1] == "--values") {
    if (args.size() < 3) return UsageError(err, "--values needs FILE");
    folders = std::make_unique<TFixedSystemFolders>(LoadSystemFolderValues(args[2]));
    first = 3;
  } else {
    folders = std::make_unique<THostSystemFolders>();
  }
  // For example, "expand --values f" leaves first at 3, which equals the argument count, so no
  // template was given.
  if (first >= args.size()) return UsageError(err, "expand needs at least one TEMPLATE");
  for (size_t i = first; i < args.size(); ++i) out << ExpandPathTemplate(args[i], *folders) << '\n';
  return deOk;
}

int Check(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool text = false, extensions = false;
  // Walks every argument between the command and the last one, which is always DB. Each flag is
  // allowed once; a repeated flag or any other word is a usage error. "check --text x.db" looks at
  // index 1 only.
  for (size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "--text" && !text)
      text = true;
    else if (args[i] == "--extensions" && !extensions)
      extensions = true;
    else
      return UsageError(err, "check takes [--text] [--extensions] DB");
  }
  // With "check" alone the loop above never runs, so the missing DB is caught here.
  if (args.size() < 2) return UsageError(err, "check takes [--text] [--extensions] DB");
  const std::string& path = args.back();
  TTextList lines;
  // When --text is given it decides how the file is read, even if --extensions is also given. In
  // that case the raw text is still checked by CheckExtensionLines.
  if (text)
    lines.SetText(ReadFile(path, MaxDatabaseTextBytes));
  else if (extensions)
    lines.SetText(ReadExtensionListFile(path));
  else
    lines = ReadDatabase(path);
  std::vector<TCheckFinding> findings =
      extensions ? CheckExtensionLines(lines) : CheckDatabaseLines(lines);
  // Findings go to OUT as "path:line: message", and the summary goes to ERR, so OUT holds nothing
  // but findings.
  for (const TCheckFinding& finding : findings)
    out << path << ":" << finding.Line << ": " << finding.Message << '\n';
  err << path << ": " << lines.Count() << " lines, " << findings.size() << " problem"
      << (findings.size() == 1 ? "" : "s") << '\n';
  // deFindings (1) means the check ran and found something; it is not a failure.
  return findings.empty() ? deOk : deFindings;
}

}  // namespace

int RunDbTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return UsageError(err, "no command given");
  const std::string& command = args[0];
  // The help branch is also inside the try, so only a command that matches nothing falls through
  // to the unknown-command error.
  try {
    if (command == "pack") return Pack(args, err);
    if (command == "unpack") return Unpack(args, out, err);
    if (command == "expand") return Expand(args, out, err);
    if (command == "check") return Check(args, out, err);
    if (command == "--help" || command == "-h" || command == "help") {
      out << Usage;
      return deOk;
    }
  } catch (const std::exception& error) {
    err << "grendix-db: " << ErrorMessage(error) << '\n';
    return deFailure;
  }
  return UsageError(err, "unknown command \"" + command + "\"");
}

}  // namespace grendix
