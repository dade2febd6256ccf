#pragma once

namespace grendix {

// The window's fonts are named as designed ("Segoe UI", "Segoe UI Semibold", "MS Sans Serif");
// on Linux the nearest free faces stand in for them.
void RegisterFontSubstitutes();

}  // namespace grendix
