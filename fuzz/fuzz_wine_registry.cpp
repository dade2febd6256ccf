// Wine's text registry reader on arbitrary text, and the look-ups a scan makes on what it read.
#include "core/Errors.h"
#include "targets/WineRegistry.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // Most inputs should get past the header check to reach the line reader.
  std::string withHeader = "WINE REGISTRY Version 2\n" + std::string(text);
  for (std::string_view input : {text, std::string_view(withHeader)}) {
    try {
      grendix::TWineRegistry registry = grendix::TWineRegistry::Parse(input);
      for (const std::string& key :
           {std::string(), std::string("Software"),
            std::string("Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList")}) {
        for (const std::string& sub : registry.SubKeys(key)) {
          std::string path = key.empty() ? sub : key + "\\" + sub;
          (void)registry.StringValue(path, "ProfileImagePath");
          (void)registry.StringValue(path, "");
          if (registry.SubKeys(path).size() > size + 1) std::abort();
        }
      }
    } catch (const grendix::EGrendixError&) {
    }
  }
  return 0;
}
