/*
 * Picks the Windows name for a version record. The platform id chooses a branch. The 9x branch
 * goes by the minor version and the service-pack letter. The NT branch goes by the version pair,
 * the architecture and the product type.
 */
#include "app/WindowsVersionText.h"

namespace grendix {
namespace {

// The second character of the service-pack text; NUL when it is shorter, as in the
// zero-filled record.
char ServicePackLetter(const TVersionRecord& record) {
  return record.CSDVersion.size() > 1 ? record.CSDVersion[1] : '\0';
}

std::string Windows9xText(const TVersionRecord& r) {
  // Only major version 4 has 9x names; any other major version gives empty text.
  if (r.MajorVersion != 4) return std::string();
  char letter = ServicePackLetter(r);
  if (r.MinorVersion == 0)
    return std::string("Microsoft Windows 95") + (letter == 'B' || letter == 'C' ? " OSR2" : "");
  if (r.MinorVersion == 10)
    return std::string("Microsoft Windows 98") + (letter == 'A' ? " SE" : "");
  // Minor versions other than 0, 10 and those above 90 get empty text.
  if (r.MinorVersion > 90) return "Microsoft Windows Millennium Edition";
  return std::string();
}

std::string WindowsNtText(const TVersionRecord& r) {
  bool x64 = r.Architecture == PROCESSOR_ARCHITECTURE_AMD64;
  bool workstation = r.ProductType == VER_NT_WORKSTATION;
  auto is = [&r](std::uint32_t major, std::uint32_t minor) {
    return r.MajorVersion == major && r.MinorVersion == minor;
  };
  // The checks run in order and the first match wins; 5.2 gets the same name on every
  // architecture.
  if (is(5, 2)) return "Microsoft Windows Server 2003";
  // A 5.1 record on x64 that is not a workstation matches neither XP row and ends as "Microsoft
  // Windows NT", as does 6.0 likewise.
  if (is(5, 1) && x64 && workstation) return "Microsoft Windows XP x64 Edition ";
  if (is(5, 1) && !x64) return "Microsoft Windows XP";
  if (is(6, 0) && !x64) return "Microsoft Windows Vista";
  if (is(6, 0) && x64 && workstation) return "Microsoft Windows Vista x64 Edition ";
  if (is(6, 1)) return x64 ? "Microsoft Windows 7 x64 Edition" : "Microsoft Windows 7";
  if (is(6, 2)) return x64 ? "Microsoft Windows 8 x64 Edition" : "Microsoft Windows 8";
  if (is(5, 0)) return "Microsoft Windows 2000";
  // Any pair not listed above, e.g. 10.0, ends here.
  return "Microsoft Windows NT";
}

}  // namespace

std::string WindowsVersionText(const TVersionRecord& record) {
  switch (record.PlatformId) {
    case VER_PLATFORM_WIN32s:
      return "Microsoft Win32s";
    case VER_PLATFORM_WIN32_WINDOWS:
      return Windows9xText(record);
    case VER_PLATFORM_WIN32_NT:
      return WindowsNtText(record);
    default:
      return std::string();
  }
}

std::string WindowsVersionText() {
  return std::string();
}

}  // namespace grendix
