/*
 * Tests the database line checker. Each text is split into a line list, and every finding becomes
 * a (line, message) pair. The first test shows lines that must pass, and the second names each
 * fault a maintainer must fix, in line order.
 */
#include "database/DatabaseCheck.h"

#include <gtest/gtest.h>

namespace grendix {
namespace {

// The pairs let one EXPECT_EQ compare line numbers and messages together, and gtest prints the
// whole list when they differ.
std::vector<std::pair<int, std::string>> Check(const std::string& text) {
  TTextList lines;
  lines.SetText(text);
  std::vector<std::pair<int, std::string>> result;
  // Findings keep the order CheckDatabaseLines gives them, which the expected lists follow, and
  // one line can give several findings.
  for (const TCheckFinding& finding : CheckDatabaseLines(lines))
    result.emplace_back(finding.Line, finding.Message);
  return result;
}

using TFindings = std::vector<std::pair<int, std::string>>;

// Long, short and bracketed token names all pass, as does a token in mid-path. Dots inside a name
// or a "..." component are not taken as climbing.
TEST(CheckDatabaseLines, AcceptsGoodLinesOfEveryTokenFamily) {
  EXPECT_EQ(Check("[programfiles32root]\\Ask.com=;Ask Toolbar;\r\n"
                  "%%AppDataFolder%%\\Babylon=;Babylon;\r\n"
                  "%%caf%%\\Babylon=;Babylon;\r\n"
                  "%%rt%%\\Users\\%%USER%%\\X=tag;X;rest\r\n"
                  "%%af%%\\Dots..in.name\\...=;Dots;\r\n"),
            TFindings{});
}

TEST(CheckDatabaseLines, ReportsWhatAMaintainerMustFix) {
  EXPECT_EQ(Check("no template;Name;\r\n"
                  "=;Empty template;\r\n"
                  "%%af%%\\A=;;\r\n"
                  "%%af%%\\B=;Unclosed name\r\n"
                  "%%appdata%%\\C=;Typo;\r\n"
                  "[win32rot]\\D=;Typo;\r\n"
                  "%%af%%\\E%%=;Open;\r\n"
                  "[win32root\\F=;Open;\r\n"
                  "%%af%%\\G;H=;Semicolon;\r\n"
                  "%%AppDataFolder%%\\A=;Same as line 3;\r\n"
                  "%%md%%\\I=;I;\r\n"
                  "%%personalfolder%%\\i=;Same folder as line 11;\r\n"
                  "C:\\Plain=;Plain;\r\n"
                  "c:\\PLAIN=;Same as line 13;\r\n"
                  "%%commonfilesfolder%%\\..\\lib=;Climbs;\r\n"
                  "relative\\path=;Relative;\r\n"
                  "%%af%%/x/..=;Climbs last;\r\n"),
            (TFindings{
                {1, "no \"=\": the line has no path template"},
                {2, "empty path template"},
                {3, "empty display name"},
                {4, "empty display name"},
                {5, "unknown token \"%%appdata%%\""},
                {6, "unknown token \"[win32rot]\""},
                {7, "\"%%\" without a closing \"%%\""},
                {8, "\"[\" without a closing \"]\""},
                {9, "path template contains \";\""},
                {10, "duplicate template: same folder as line 3"},
                {12, "duplicate template: same folder as line 11"},
                {13, "template does not start with a token"},
                {14, "template does not start with a token"},
                {14, "duplicate template: same folder as line 13"},
                {15, "template climbs with \"..\""},
                {16, "template does not start with a token"},
                {17, "template climbs with \"..\""},
            }));
}

}  // namespace
}  // namespace grendix
