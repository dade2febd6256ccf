/*
 * Checks database lines for what a maintainer must fix, reporting findings in line order. The
 * template before each line's first "=" is checked for ";", for unknown or unclosed tokens and for
 * its anchoring. It is then expanded with marker folders, and the lower-cased expansion keys a map
 * to the first line that named it, so duplicates written with different codes are caught.
 */
#include "database/DatabaseCheck.h"

#include "core/AnsiText.h"
#include "database/ExtractField.h"
#include "database/PathTemplate.h"
#include "platform/FixedSystemFolders.h"

#include <algorithm>
#include <map>

namespace grendix {
namespace {

bool IsKnownToken(std::string_view token) {
  const auto& tokens = PathTemplateTokens();
  return std::find(tokens.begin(), tokens.end(), token) != tokens.end();
}

// Works on the lower-cased template, since the token list is lower case. Each "%%" opens a token
// that runs to the next "%%", and each "[" opens one that runs to the next "]". An opener with no
// closer is reported once and ends that scan. Example: "%%WT%%\x" gives "%%wt%%", a known token.
void CheckTokens(const std::string& pathTemplate, int line, std::vector<TCheckFinding>& out) {
  const std::string text = AnsiLowerCase(pathTemplate);
  for (size_t pos = text.find("%%"); pos != std::string::npos; pos = text.find("%%", pos)) {
    size_t close = text.find("%%", pos + 2);
    if (close == std::string::npos) {
      out.push_back({line, "\"%%\" without a closing \"%%\""});
      break;
    }
    std::string token = text.substr(pos, close + 2 - pos);
    if (!IsKnownToken(token)) out.push_back({line, "unknown token \"" + token + "\""});
    pos = close + 2;
  }
  for (size_t pos = text.find('['); pos != std::string::npos; pos = text.find('[', pos)) {
    size_t close = text.find(']', pos);
    if (close == std::string::npos) {
      out.push_back({line, "\"[\" without a closing \"]\""});
      break;
    }
    std::string token = text.substr(pos, close + 1 - pos);
    if (!IsKnownToken(token)) out.push_back({line, "unknown token \"" + token + "\""});
    pos = close + 1;
  }
}

// A clean takes objects only from below the folders the tokens stand for: a template that
// starts elsewhere, or climbs out with "..", names nothing it may take.
void CheckAnchoring(const std::string& pathTemplate, int line, std::vector<TCheckFinding>& out) {
  // rfind with position 0 can only match at the start, so this is a starts-with test.
  if (pathTemplate.rfind("%%", 0) != 0 && pathTemplate.rfind('[', 0) != 0)
    out.push_back({line, "template does not start with a token"});
  size_t start = 0;
  for (;;) {
    // Walks the components between backslashes and slashes; the last component runs to the end of
    // the text.
    size_t end = pathTemplate.find_first_of("\\/", start);
    if (pathTemplate.compare(start, end == std::string::npos ? std::string::npos : end - start,
                             "..") == 0) {
      out.push_back({line, "template climbs with \"..\""});
      break;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

// Folders that stand out in an expansion, so that two templates give the same text exactly
// when they name the same folder on every machine.
TFixedSystemFolders MarkerFolders() {
  TFixedSystemFolders folders;
  folders.SetWindowsFolder("\x01:\\<windows>");
  folders.SetSystemFolder("<system>");
  folders.SetTempFolder("<temp>");
  folders.SetUserName("<user>");
  folders.SetProgramFilesFolder("<programfiles>");
  folders.SetLocalAppDataFolder("<localappdata>");
  folders.SetCommonFilesFolder("<commonfiles>");
  // Every CSIDL from 0 to 64 gets its own marker, so "%%pf%%" and "%%mydocuments%%", both
  // CSIDL_PERSONAL, expand to the same text.
  for (int csidl = 0; csidl <= 64; ++csidl)
    folders.SetSpecialFolder(csidl, "<csidl." + std::to_string(csidl) + ">");
  return folders;
}

}  // namespace

std::vector<TCheckFinding> CheckDatabaseLines(const TTextList& lines) {
  std::vector<TCheckFinding> findings;
  TFixedSystemFolders markers = MarkerFolders();
  std::map<std::string, int> firstLineOfFolder;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& text = lines[i];
    const int line = i + 1;
    size_t eq = text.find('=');
    if (eq == std::string::npos) {
      findings.push_back({line, "no \"=\": the line has no path template"});
    } else if (eq == 0) {
      findings.push_back({line, "empty path template"});
    } else {
      std::string pathTemplate = text.substr(0, eq);
      if (pathTemplate.find(';') != std::string::npos)
        findings.push_back({line, "path template contains \";\""});
      CheckTokens(pathTemplate, line, findings);
      CheckAnchoring(pathTemplate, line, findings);
      std::string folder = AnsiLowerCase(ExpandPathTemplate(pathTemplate, markers));
      auto [first, fresh] = firstLineOfFolder.emplace(folder, line);
      if (!fresh)
        findings.push_back(
            {line, "duplicate template: same folder as line " + std::to_string(first->second)});
    }
    // Runs for every line, even one without "=". Field 1 lies between the first and second ";", so
    // a line with fewer than two ";" also gets this finding.
    if (ExtractField(text, 1, ";").empty()) findings.push_back({line, "empty display name"});
  }
  return findings;
}

}  // namespace grendix
