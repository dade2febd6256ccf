// The shortcut reader on arbitrary bytes: it reads only within them (AddressSanitizer sees any
// read past), or refuses them.
#include "core/Errors.h"
#include "leftovers/ShellLink.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    grendix::TShellLink link = grendix::ReadShellLink(bytes);
    // UTF-16 text grows at most threefold in UTF-8.
    if (link.Target.size() > 3 * size || link.Arguments.size() > 3 * size) std::abort();
  } catch (const grendix::EGrendixError&) {
  }
  return 0;
}
