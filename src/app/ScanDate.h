#pragma once
// The last-scan record: the value "ScanDate" (REG_SZ) of HKCU\Software\Morvath\Grendix.

#include "platform/Registry.h"

#include <string>

namespace grendix {

inline constexpr const char* ScanDateKey = "Software\\Morvath\\Grendix";
inline constexpr const char* ScanDateValue = "ScanDate";

// Stores TEXT as ScanDate, creating the key. Nothing happens when the key cannot be opened or
// created; a failing write of the value throws ERegistryException "Failed to set data for
// 'ScanDate'".
void WriteScanDate(TRegistry& registry, const std::string& text);

// The stored text up to its first NUL, or "None" when the key or the value is missing. Throws
// ERegistryException "Invalid data type for 'ScanDate'" when the value is not text.
std::string ReadScanDate(TRegistry& registry);

}  // namespace grendix
