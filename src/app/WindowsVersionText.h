#pragma once

#include <cstdint>
#include <string>

namespace grendix {

enum : std::uint16_t { PROCESSOR_ARCHITECTURE_INTEL = 0, PROCESSOR_ARCHITECTURE_AMD64 = 9 };
enum : std::uint32_t {
  VER_PLATFORM_WIN32s = 0,
  VER_PLATFORM_WIN32_WINDOWS = 1,
  VER_PLATFORM_WIN32_NT = 2
};
enum : std::uint8_t { VER_NT_WORKSTATION = 1, VER_NT_DOMAIN_CONTROLLER = 2, VER_NT_SERVER = 3 };

// What the version text is chosen by: the extended version record's fields and the machine's
// processor architecture.
struct TVersionRecord {
  std::uint32_t PlatformId = 0;
  std::uint32_t MajorVersion = 0;
  std::uint32_t MinorVersion = 0;
  std::string CSDVersion;  // the service-pack text
  std::uint8_t ProductType = 0;
  std::uint16_t Architecture = PROCESSOR_ARCHITECTURE_INTEL;
};

// "Microsoft Windows 7 x64 Edition" and so on: the first matching row of the version table for
// RECORD's platform; empty text for an unknown platform or a 9x version without a name.
std::string WindowsVersionText(const TVersionRecord& record);

// The text for this machine. The version call has no Linux counterpart, so it fails, and a
// failed call gives empty text.
std::string WindowsVersionText();

}  // namespace grendix
