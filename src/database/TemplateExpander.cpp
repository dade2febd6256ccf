#include "database/TemplateExpander.h"

#include "core/AnsiText.h"

#include <exception>
#include <unordered_map>

namespace grendix {
namespace {

const std::unordered_map<std::string_view, size_t>& StepsByToken() {
  static const std::unordered_map<std::string_view, size_t> steps = [] {
    std::unordered_map<std::string_view, size_t> result;
    for (size_t i = 0; i < PathTemplateTokenCount; ++i) result.emplace(PathTemplateTokens()[i], i);
    return result;
  }();
  return steps;
}

}  // namespace

// Anything but a std::exception passes out, as from ExpandPathTemplate, and the next expansion
// asks again.
void TTemplateExpander::LookUpValues() {
  for (size_t step = 0; step < PathTemplateTokenCount; ++step) {
    try {
      FValues[step] = PathTemplateValue(step, FFolders);
    } catch (const std::exception&) {
      FFailedStep = step;
      FLookedUp = true;
      return;
    }
    // Every step lower-cases the whole text before it searches, so a value is lower case by the
    // time a later step sees it; only the last step's value keeps its case.
    if (step + 1 < PathTemplateTokenCount)
      for (char& c : FValues[step]) c = AnsiLowerChar(c);
  }
  FLookedUp = true;
}

// A token is "[name]" or "%%name%%" with no "]", "[" or "%" in its name, so an occurrence ends
// at the first "]", or at the first "%" after the opening "%%", and can be read off there.
TTemplateExpander::TSteps TTemplateExpander::TokensIn(std::string_view text) const {
  TSteps steps;
  const auto& byToken = StepsByToken();
  for (size_t p = 0; p < text.size(); ++p) {
    size_t end = std::string_view::npos;
    if (text[p] == '[') {
      size_t close = text.find(']', p + 1);
      if (close != std::string_view::npos) end = close + 1;
    } else if (text[p] == '%' && p + 1 < text.size() && text[p + 1] == '%') {
      size_t close = text.find('%', p + 2);
      if (close != std::string_view::npos && close + 1 < text.size() && text[close + 1] == '%')
        end = close + 2;
    }
    if (end == std::string_view::npos) continue;
    auto found = byToken.find(text.substr(p, end - p));
    if (found != byToken.end()) steps.set(found->second);
  }
  return steps;
}

std::string TTemplateExpander::Expand(const std::string& pathTemplate) {
  if (!HasTokenMarks(pathTemplate)) return pathTemplate;
  if (!FLookedUp) LookUpValues();
  std::string text = pathTemplate;
  for (char& c : text) c = AnsiLowerChar(c);
  // Steps whose token is absent change nothing (the text is lower case already), so only the
  // steps whose tokens occur are run; a replacement can make or break tokens, so the text is
  // read again after each.
  TSteps pending = TokensIn(text);
  const auto& tokens = PathTemplateTokens();
  for (size_t step = 0; step < PathTemplateTokenCount; ++step) {
    if (step == FFailedStep || (pending >> step).none()) return text;
    if (!pending.test(step)) continue;
    ReplaceToken(text, tokens[step], FValues[step]);
    pending = TokensIn(text);
  }
  return text;
}

}  // namespace grendix
