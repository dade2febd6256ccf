// The settings edits on arbitrary bytes: the in-place reader takes exactly the JSON a full parser
// takes (within its bounds), and an edit either refuses with an error or gives JSON that no
// longer names the extension.
#include "browsers/JsonSpans.h"
#include "browsers/SettingsEdit.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using TEdit = std::function<std::optional<std::string>(std::string_view)>;

void CheckEdit(const std::string& text, const TEdit& edit) {
  std::optional<std::string> edited;
  try {
    edited = edit(text);
  } catch (const grendix::EGrendixError&) {
    return;
  }
  if (!edited) return;
  try {
    const grendix::TJsonText json(*edited);
    if (!json.IsObject(json.Root())) std::abort();
    if (edit(*edited)) std::abort();  // something still names it
  } catch (const grendix::EGrendixError&) {
    std::abort();  // the edit broke the JSON
  }
}

// Whether nlohmann's parser takes TEXT as JSON; nullopt when it stops at a number beyond a
// double's range, which is JSON all the same and which the in-place reader keeps as written.
std::optional<bool> FullParserTakes(const std::string& text) {
  try {
    (void)nlohmann::json::parse(text);
    return true;
  } catch (const nlohmann::json::out_of_range&) {
    return std::nullopt;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  bool taken = true, bounded = false;
  try {
    grendix::TJsonText json(text);
  } catch (const grendix::EJsonBound&) {
    bounded = true;
  } catch (const grendix::EGrendixError&) {
    taken = false;
  }
  // nlohmann's parser ends the text at a NUL byte; ours reads on.
  if (!bounded && text.find('\0') == std::string::npos &&
      FullParserTakes(text).value_or(taken) != taken)
    std::abort();
  for (const char* id : {"id", "x@evil"}) {
    const std::string wanted(id);
    CheckEdit(text,
              [&](std::string_view t) { return grendix::ChromiumPreferencesWithout(t, wanted); });
    CheckEdit(text, [&](std::string_view t) { return grendix::FirefoxAddonsWithout(t, wanted); });
    CheckEdit(text, [&](std::string_view t) {
      return grendix::PolicyWithout(t, wanted, grendix::bfChromium);
    });
    CheckEdit(text, [&](std::string_view t) {
      return grendix::PolicyWithout(t, wanted, grendix::bfFirefox);
    });
  }
  return 0;
}
