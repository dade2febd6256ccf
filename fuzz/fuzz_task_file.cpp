// A scheduled task's XML on arbitrary bytes: what it accepts has commands without the markup
// around them.
#include "core/Errors.h"
#include "leftovers/TaskFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // A character reference may spell the closing tag ("&lt;/Command&gt;") inside the text.
  const bool references = bytes.find('&') != std::string_view::npos;
  try {
    for (const grendix::TTaskAction& action : grendix::ReadTaskActions(bytes))
      if (action.Command.empty() ||
          (!references && action.Command.find("</Command>") != std::string::npos))
        std::abort();
  } catch (const grendix::EGrendixError&) {
  }
  return 0;
}
