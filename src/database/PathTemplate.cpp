/*
 * Maps path-template tokens to folder values through one ordered table. ExpandPathTemplate
 * lower-cases the text and replaces each step's token with its looked-up value in table order, so
 * later steps also see what earlier steps inserted. CutPathTemplate instead splits a template into
 * literal pieces and token steps, given per-step bitsets saying which values are plain or closed,
 * and gives up when a value could merge with its neighbours. PathTemplateFirstAlike lets steps
 * that share a value, such as a long code and its short code, be treated as one.
 */
#include "database/PathTemplate.h"

#include "core/AnsiText.h"
#include "platform/TemplateValues.h"

#include <algorithm>
#include <exception>

namespace grendix {
namespace {

enum TTokenValue : unsigned char {
  tvWindows,
  tvSystem,
  tvProgramFiles,
  tvLocalAppData,
  tvTemp,
  tvUser,
  tvCommonFiles,
  tvDrive,
  tvSpecial,
};

// Csidl is read only for tvSpecial steps; all other steps carry 0.
struct TTokenStep {
  std::string_view Token;
  TTokenValue Value;
  int Csidl;
};

// The order matters: each step searches what the earlier ones inserted.
constexpr TTokenStep Steps[PathTemplateTokenCount] = {
    {"[win32root]", tvWindows, 0},
    {"[system32root]", tvSystem, 0},
    {"[programfiles32root]", tvProgramFiles, 0},
    {"%%localappdatafolder%%", tvLocalAppData, 0},
    {"%%wintemp%%", tvTemp, 0},
    {"%%personalfolder%%", tvSpecial, CSIDL_PERSONAL},
    {"%%user%%", tvUser, 0},
    {"%%favoritesfolder%%", tvSpecial, CSIDL_FAVORITES},
    {"%%startupfolder%%", tvSpecial, CSIDL_STARTUP},
    {"%%recentfolder%%", tvSpecial, CSIDL_RECENT},
    {"%%sendtofolder%%", tvSpecial, CSIDL_SENDTO},
    {"%%startmenufolder%%", tvSpecial, CSIDL_STARTMENU},
    {"%%desktopfolder%%", tvSpecial, CSIDL_DESKTOPDIRECTORY},
    {"%%commonstartmenufolder%%", tvSpecial, CSIDL_COMMON_STARTMENU},
    {"%%commonprogramsfolder%%", tvSpecial, CSIDL_COMMON_PROGRAMS},
    {"%%commonstartupfolder%%", tvSpecial, CSIDL_COMMON_STARTUP},
    {"%%commondesktopdirectoryfolder%%", tvSpecial, CSIDL_COMMON_DESKTOPDIRECTORY},
    {"%%commonappdatafolder%%", tvSpecial, CSIDL_COMMON_APPDATA},
    {"%%appdatafolder%%", tvSpecial, CSIDL_APPDATA},
    {"%%templatesfolder%%", tvSpecial, CSIDL_TEMPLATES},
    {"%%internetcachefolder%%", tvSpecial, CSIDL_INTERNET_CACHE},
    {"%%cookiesfolder%%", tvSpecial, CSIDL_COOKIES},
    {"%%historyfolder%%", tvSpecial, CSIDL_HISTORY},
    {"%%profilefolder%%", tvSpecial, CSIDL_PROFILE},
    {"%%commonfilesfolder%%", tvCommonFiles, 0},
    {"%%root%%", tvDrive, 0},
    {"%%mydocuments%%", tvSpecial, CSIDL_PERSONAL},
    {"%%wt%%", tvTemp, 0},
    {"%%pf%%", tvSpecial, CSIDL_PERSONAL},
    {"%%ff%%", tvSpecial, CSIDL_FAVORITES},
    {"%%sf%%", tvSpecial, CSIDL_STARTUP},
    {"%%rc%%", tvSpecial, CSIDL_RECENT},
    {"%%stf%%", tvSpecial, CSIDL_SENDTO},
    {"%%df%%", tvSpecial, CSIDL_DESKTOPDIRECTORY},
    {"%%csf%%", tvSpecial, CSIDL_COMMON_STARTMENU},
    {"%%cpf%%", tvSpecial, CSIDL_COMMON_PROGRAMS},
    {"%%cdf%%", tvSpecial, CSIDL_COMMON_DESKTOPDIRECTORY},
    {"%%caf%%", tvSpecial, CSIDL_COMMON_APPDATA},
    {"%%af%%", tvSpecial, CSIDL_APPDATA},
    {"%%tf%%", tvSpecial, CSIDL_TEMPLATES},
    {"%%icf%%", tvSpecial, CSIDL_INTERNET_CACHE},
    {"%%ckf%%", tvSpecial, CSIDL_COOKIES},
    {"%%hf%%", tvSpecial, CSIDL_HISTORY},
    {"%%prf%%", tvSpecial, CSIDL_PROFILE},
    {"%%cff%%", tvCommonFiles, 0},
    {"%%rt%%", tvDrive, 0},
    {"%%md%%", tvSpecial, CSIDL_PERSONAL},
};

bool IsTokenNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether C (the text's end where it is NUL) keeps a value next to it out of every token.
bool IsTokenBorder(char c) {
  return c != '%' && c != '[' && c != ']' && !IsTokenNameChar(c);
}

// tvDrive is derived from the Windows folder rather than looked up on its own. The final return
// only serves a value outside the enum.
std::string LookUp(const TTokenStep& step, SystemFolders& folders) {
  switch (step.Value) {
    case tvWindows:
      return folders.WindowsFolder();
    case tvSystem:
      return folders.SystemFolder();
    case tvProgramFiles:
      return ProgramFilesFolder(folders);
    case tvLocalAppData:
      return LocalAppDataFolder(folders);
    case tvTemp:
      return folders.TempFolder();
    case tvUser:
      return folders.CurrentUserName();
    case tvCommonFiles:
      return CommonFilesFolder(folders);
    case tvDrive:
      return WindowsDrive(folders.WindowsFolder());
    case tvSpecial:
      return folders.SpecialFolder(step.Csidl);
  }
  return std::string();
}

}  // namespace

// Replaces every non-overlapping occurrence, left to right, into a new string. Inserted values are
// never searched again, because each search resumes after the token in the old text. Example:
// "a%%wt%%b%%wt%%" with value "T" gives "aTbT". Text without the token is left uncopied.
void ReplaceToken(std::string& text, std::string_view token, const std::string& value) {
  size_t found = text.find(token);
  if (found == std::string::npos) return;
  std::string result;
  result.reserve(text.size());
  size_t from = 0;
  do {
    result.append(text, from, found - from);
    result += value;
    from = found + token.size();
    found = text.find(token, from);
  } while (found != std::string::npos);
  result.append(text, from, std::string::npos);
  text.swap(result);
}

const std::array<std::string_view, PathTemplateTokenCount>& PathTemplateTokens() {
  // Built once on first use from Steps, so index i names the token of step i, the same index that
  // PathTemplateValue and the bitsets take.
  static const std::array<std::string_view, PathTemplateTokenCount> tokens = [] {
    std::array<std::string_view, PathTemplateTokenCount> result{};
    for (size_t i = 0; i < PathTemplateTokenCount; ++i) result[i] = Steps[i].Token;
    return result;
  }();
  return tokens;
}

// STEP indexes Steps directly and must be below PathTemplateTokenCount.
std::string PathTemplateValue(size_t step, SystemFolders& folders) {
  return LookUp(Steps[step], folders);
}

bool IsPlainTemplateValue(std::string_view value) {
  // Example: "c:\windows" is plain, because ":" and "\" are not name characters, while "windows"
  // is closed but not plain.
  return IsClosedTemplateValue(value) &&
         std::any_of(value.begin(), value.end(), [](char c) { return !IsTokenNameChar(c); });
}

bool IsClosedTemplateValue(std::string_view value) {
  // Not find_first_of: it looks each character up in the set with a call of its own, and a
  // target's search asks this of every profile's values.
  return std::none_of(value.begin(), value.end(),
                      [](char c) { return c == '%' || c == '[' || c == ']'; });
}

bool HasTokenMarks(std::string_view text) {
  // A lone "%" or "]" does not count as a mark.
  return text.find("%%") != std::string_view::npos || text.find('[') != std::string_view::npos;
}

// Returns the earliest step with the same value kind and CSIDL, or STEP itself. "%%md%%" gives 5,
// the step of "%%personalfolder%%", and "%%wt%%" gives 4.
size_t PathTemplateFirstAlike(size_t step) {
  for (size_t first = 0; first < step; ++first)
    if (Steps[first].Value == Steps[step].Value && Steps[first].Csidl == Steps[step].Csidl)
      return first;
  return step;
}

std::optional<std::vector<TTemplatePiece>> CutPathTemplate(
    const std::string& pathTemplate, const std::bitset<PathTemplateTokenCount>& plain,
    const std::bitset<PathTemplateTokenCount>& closed) {
  std::vector<TTemplatePiece> pieces;
  // Without marks the template stays one literal piece in its own case; otherwise all pieces come
  // from the lower-cased text.
  if (!HasTokenMarks(pathTemplate)) {
    pieces.push_back({TTemplatePiece::Literal, pathTemplate});
    return pieces;
  }
  const std::string lower = AnsiLowerCase(pathTemplate);
  pieces.push_back({TTemplatePiece::Literal, lower});
  // A plain value holds no token and joins none with the text around it, so later steps find
  // their tokens in the literal pieces alone, just as they would in the whole text; the pieces
  // being parts of the template, a token it lacks is in none of them.
  for (size_t step = 0; step < PathTemplateTokenCount; ++step) {
    const std::string_view token = Steps[step].Token;
    if (lower.find(token) == std::string::npos) continue;
    std::vector<TTemplatePiece> next;
    for (TTemplatePiece& piece : pieces) {
      // Token pieces, whose Step is not Literal, pass through unsearched.
      size_t found =
          piece.Step == TTemplatePiece::Literal ? piece.Text.find(token) : std::string::npos;
      if (found == std::string::npos) {
        next.push_back(std::move(piece));
        continue;
      }
      // A match at the start of any piece but the front touches the token piece before it, whose
      // value is unknown here, so only the template's own start and end count as borders.
      const bool first = &piece == &pieces.front(), last = &piece == &pieces.back();
      size_t from = 0;
      do {
        // A value that is not plain stays out of every token only between borders of the
        // original text; a value next to it could join it.
        const size_t end = found + token.size();
        // Example with a closed but not plain value: "[win32root]\x" passes, as the token starts
        // the template and "\" follows it, while "ab[win32root]" fails on "b".
        if (!plain.test(step) &&
            !(closed.test(step) && (found > 0 ? IsTokenBorder(piece.Text[found - 1]) : first) &&
              (end < piece.Text.size() ? IsTokenBorder(piece.Text[end]) : last)))
          return std::nullopt;
        if (found > from)
          next.push_back({TTemplatePiece::Literal, piece.Text.substr(from, found - from)});
        // A token piece carries its step index and no text.
        next.push_back({step, std::string()});
        from = found + token.size();
        found = piece.Text.find(token, from);
      } while (found != std::string::npos);
      if (from < piece.Text.size())
        next.push_back({TTemplatePiece::Literal, piece.Text.substr(from)});
    }
    pieces.swap(next);
  }
  return pieces;
}

std::string ExpandPathTemplate(const std::string& pathTemplate, SystemFolders& folders) {
  // A template without marks comes back unchanged, case included.
  if (!HasTokenMarks(pathTemplate)) return pathTemplate;
  std::string text = pathTemplate;
  for (const TTokenStep& step : Steps) {
    // Lower-cased again before every step, values inserted by earlier steps included, so tokens
    // within them match the lower-case table and the result is all lower case.
    for (char& c : text) c = AnsiLowerChar(c);
    std::string value;
    try {
      value = LookUp(step, folders);
    } catch (const std::exception&) {
      // A failed lookup ends expansion: the text is returned with this step's tokens and all later
      // ones left in place.
      return text;
    }
    ReplaceToken(text, step.Token, value);
  }
  return text;
}

}  // namespace grendix
