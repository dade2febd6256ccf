// The browsers' settings files on arbitrary bytes: the scanners that step over members without
// parsing them must stay inside the text and agree with a full parse on what a member is.
#include "browsers/JsonFile.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool Inside(std::string_view part, std::string_view text) {
  return part.data() >= text.data() && part.data() + part.size() <= text.data() + text.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto members = grendix::ObjectMembers(text)) {
    for (const auto& [name, value] : *members) {
      if (!Inside(name, text) || !Inside(value, text)) std::abort();
      // A member of a whole object that a parser accepts is a value the parser accepts alone.
      if (nlohmann::json::accept(text) && !nlohmann::json::accept(value)) std::abort();
    }
  }
  for (const char* key : {"extensions", "protection", "addons", "policies"})
    if (const auto value = grendix::TopLevelMemberText(text, key); value && !Inside(*value, text))
      std::abort();
  return 0;
}
