#pragma once
// The program's fixed names and build identity.

namespace grendix {

// "Kestrune Grendix 2015" and the trade mark sign, in the system's code page (UTF-8 here).
inline constexpr const char* ApplicationTitle = "Kestrune Grendix 2015\u2122";
inline constexpr const char* BuildTitle = "Kestrune Grendix 2015 (27.8.2014)";
inline constexpr const char* BuildDate = "27.8.2014";

}  // namespace grendix
