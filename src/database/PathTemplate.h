#pragma once

#include "platform/SystemFolders.h"

#include <array>
#include <string>
#include <string_view>

namespace grendix {

// The 47 tokens of a path template, in the order in which they are replaced.
inline constexpr size_t PathTemplateTokenCount = 47;
const std::array<std::string_view, PathTemplateTokenCount>& PathTemplateTokens();

// The value that replaces token STEP (an index into PathTemplateTokens) on FOLDERS, as the
// platform gives it; raises when FOLDERS does.
std::string PathTemplateValue(size_t step, SystemFolders& folders);

// Replaces every occurrence of TOKEN in TEXT by VALUE, left to right and not overlapping;
// inserted text is not searched again.
void ReplaceToken(std::string& text, std::string_view token, const std::string& value);

// The folder PATHTEMPLATE stands for. A template without "%%" and "[" comes back as it is,
// with no look-up; any other is lower-cased and has its tokens replaced step by step. A look-up
// that raises ends the expansion with the text as it stands; nothing is thrown.
std::string ExpandPathTemplate(const std::string& pathTemplate, SystemFolders& folders);

}  // namespace grendix
