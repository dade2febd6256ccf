// The browsers' settings files on arbitrary bytes: the member reader that steps over what it does
// not keep must never call JSON damaged that a full parse accepts, and must stay inside the text
// (the sanitizers watch that).
#include "browsers/JsonFile.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const bool valid = nlohmann::json::accept(text);
  for (const auto& keep :
       {std::vector<std::string>{"extensions", "settings"}, std::vector<std::string>{"addons"}}) {
    const auto kept =
        grendix::JsonMember(text, keep, [](const std::string& id) { return id.size() % 2 == 0; });
    if (valid && !kept) std::abort();
  }
  return 0;
}
