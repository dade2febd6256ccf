/*
 * Stores and reads the last-scan text as a string value of the current user's registry key.
 */
#include "app/ScanDate.h"

namespace grendix {

void WriteScanDate(TRegistry& registry, const std::string& text) {
  if (!registry.OpenKey(rrCurrentUser, ScanDateKey, true)) return;
  registry.WriteString(rrCurrentUser, ScanDateKey, ScanDateValue, text);
}

std::string ReadScanDate(TRegistry& registry) {
  // A missing key or value reads as "None".
  if (!registry.OpenKey(rrCurrentUser, ScanDateKey, false)) return "None";
  if (!registry.QueryValue(rrCurrentUser, ScanDateKey, ScanDateValue)) return "None";
  return registry.ReadString(rrCurrentUser, ScanDateKey, ScanDateValue);
}

}  // namespace grendix
