#pragma once

#include <QRgb>

#include <cstdint>

namespace grendix {

// A Windows colour value 0x00BBGGRR: red in the low byte. A value with the top bit set names a
// system colour by its index and is resolved to the current palette when it is drawn.
using TColor = std::uint32_t;

inline constexpr TColor clWindowText = 0x80000008;
inline constexpr TColor clBtnFace = 0x8000000F;

// The colour as Qt's 0xAARRGGBB, opaque. A system colour other than the two above is a
// programming error (std::invalid_argument).
QRgb ColorToRgb(TColor color);
// The opaque Qt colour as a Windows colour value; alpha is dropped.
TColor RgbToColor(QRgb rgb);

}  // namespace grendix
