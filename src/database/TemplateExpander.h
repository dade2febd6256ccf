#pragma once

#include "database/PathTemplate.h"
#include "platform/SystemFolders.h"

#include <array>
#include <bitset>
#include <string>
#include <string_view>

namespace grendix {

// ExpandPathTemplate for one scan: the same results, but every value is looked up once, the
// first time a template needs the steps, and kept for the expander's life. A look-up that
// raised then ends every later expansion at its step, as it would have on each line. Make a
// new expander for every scan so that the next one sees changed folders.
class TTemplateExpander {
 public:
  explicit TTemplateExpander(SystemFolders& folders) : FFolders(folders) {}

  std::string Expand(const std::string& pathTemplate);

 private:
  using TSteps = std::bitset<PathTemplateTokenCount>;

  void LookUpValues();
  // The steps whose tokens occur in TEXT.
  TSteps TokensIn(std::string_view text) const;

  SystemFolders& FFolders;
  bool FLookedUp = false;
  size_t FFailedStep = PathTemplateTokenCount;  // the first step whose look-up raised
  // Each step's value as the text will hold it after the next step's lower-casing.
  std::array<std::string, PathTemplateTokenCount> FValues;
};

}  // namespace grendix
