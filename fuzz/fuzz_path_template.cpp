// The template expander, the field splitter and the line checks on arbitrary lines. Folder values
// come from the input too, so inserted values can form tokens of later steps. A template cut into
// pieces and joined with the values must read as the expander gives it.
#include "core/AnsiText.h"
#include "core/TextList.h"
#include "database/DatabaseCheck.h"
#include "database/ExtractField.h"
#include "database/PathTemplate.h"
#include "platform/FixedSystemFolders.h"
#include "platform/TemplateValues.h"

#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace {

grendix::TFixedSystemFolders FoldersFrom(const grendix::TTextList& lines) {
  grendix::TFixedSystemFolders folders;
  auto value = [&](int i) { return i < lines.Count() ? lines[i] : std::string(); };
  folders.SetWindowsFolder(value(1));
  folders.SetSystemFolder(value(2));
  folders.SetTempFolder(value(3));
  folders.SetUserName(value(4));
  folders.SetProgramFilesFolder(value(5));
  folders.SetLocalAppDataFolder(value(6));
  folders.SetCommonFilesFolder(value(7));
  for (int csidl : {0, 5, 6, 7, 8, 9, 11, 16, 21, 22, 23, 24, 25, 26, 32, 33, 34, 35, 40})
    folders.SetSpecialFolder(csidl, value(8 + csidl % 7));
  if (lines.Count() > 15 && !lines[15].empty())
    folders.SetRegistryFailure(grendix::rrCurrentUser, grendix::ShellFoldersKey, "Local AppData");
  return folders;
}

// Where the cut is taken, joining its pieces with the values as the expander holds them gives
// the expansion; the cut speaks only for folders whose every look-up answers.
void CheckCut(const std::string& pathTemplate, grendix::TFixedSystemFolders& folders,
              const std::string& expanded) {
  std::bitset<grendix::PathTemplateTokenCount> plain, closed;
  std::vector<std::string> values;
  for (size_t step = 0; step < grendix::PathTemplateTokenCount; ++step) {
    std::string value;
    try {
      value = grendix::PathTemplateValue(step, folders);
    } catch (const std::exception&) {
      return;
    }
    plain[step] = grendix::IsPlainTemplateValue(value);
    closed[step] = grendix::IsClosedTemplateValue(value);
    if (step + 1 < grendix::PathTemplateTokenCount) value = grendix::AnsiLowerCase(value);
    values.push_back(std::move(value));
  }
  const std::optional<std::vector<grendix::TTemplatePiece>> pieces =
      grendix::CutPathTemplate(pathTemplate, plain, closed);
  if (!pieces) return;
  std::string joined;
  for (const grendix::TTemplatePiece& piece : *pieces)
    joined += piece.Step == grendix::TTemplatePiece::Literal ? piece.Text : values[piece.Step];
  if (joined != expanded) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  grendix::TTextList lines;
  lines.SetText(text);
  grendix::TFixedSystemFolders folders = FoldersFrom(lines);
  const std::string pathTemplate = lines.Count() > 0 ? lines.Name(0) : std::string();
  std::string folder = grendix::ExpandPathTemplate(pathTemplate, folders);
  if (pathTemplate.find("%%") == std::string::npos && pathTemplate.find('[') == std::string::npos &&
      folder != pathTemplate)
    std::abort();
  CheckCut(pathTemplate, folders, folder);
  for (int32_t index = -1; index < 4; ++index) {
    std::string field = grendix::ExtractField(text, index, ";");
    if (field.size() >= text.size() && !text.empty()) std::abort();
  }
  grendix::CheckDatabaseLines(lines);
  return 0;
}
