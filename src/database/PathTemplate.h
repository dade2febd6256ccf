#pragma once

#include "platform/SystemFolders.h"

#include <array>
#include <bitset>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grendix {

// The 47 tokens of a path template, in the order in which they are replaced.
inline constexpr size_t PathTemplateTokenCount = 47;
const std::array<std::string_view, PathTemplateTokenCount>& PathTemplateTokens();

// The value that replaces token STEP (an index into PathTemplateTokens) on FOLDERS, as the
// platform gives it; raises when FOLDERS does.
std::string PathTemplateValue(size_t step, SystemFolders& folders);

// Whether TEXT has a mark a token starts with ("%%" or "["): a template without one is its own
// expansion.
bool HasTokenMarks(std::string_view text);

// The first step whose look-up is STEP's: the two have the same value on any folders.
size_t PathTemplateFirstAlike(size_t step);

// Replaces every occurrence of TOKEN in TEXT by VALUE, left to right and not overlapping;
// inserted text is not searched again.
void ReplaceToken(std::string& text, std::string_view token, const std::string& value);

// The folder PATHTEMPLATE stands for. A template without "%%" and "[" comes back as it is,
// with no look-up; any other is lower-cased and has its tokens replaced step by step. A look-up
// that raises ends the expansion with the text as it stands; nothing is thrown.
std::string ExpandPathTemplate(const std::string& pathTemplate, SystemFolders& folders);

// Whether inserting VALUE can make no new token and join no text around it into one: it holds a
// character no token name has, and none of the characters that open or close a token.
bool IsPlainTemplateValue(std::string_view value);
// Whether VALUE holds none of the characters that open or close a token: inserted between two
// characters that no token holds (or the ends of the text), it can neither make nor break one.
bool IsClosedTemplateValue(std::string_view value);

// One piece of a template cut where its values go: literal text, or the value of a step.
struct TTemplatePiece {
  static constexpr size_t Literal = PathTemplateTokenCount;
  size_t Step = Literal;
  std::string Text;  // of a literal piece
};

// PATHTEMPLATE as ExpandPathTemplate reads it, cut into literal text and the steps whose values
// it takes, for folders on which each step in PLAIN has a plain value and each in CLOSED a closed
// one: joining the pieces, each step's value lower-cased unless it is the last step's, gives the
// expansion, as long as no look-up raises. nullopt when the template needs a step outside PLAIN,
// unless the step is in CLOSED and its token stands between characters no token holds. A
// template without "%%" and "[" is one literal piece, as it is.
std::optional<std::vector<TTemplatePiece>> CutPathTemplate(
    const std::string& pathTemplate, const std::bitset<PathTemplateTokenCount>& plain,
    const std::bitset<PathTemplateTokenCount>& closed);

}  // namespace grendix
