#pragma once

#include "controls/PixelCanvas.h"

#include <cstdint>

namespace grendix {

// Fills RECT with COUNT bands of colour running from one colour to the other. DIRECTION 0: FIRST
// at the top to SECOND at the bottom; 1: SECOND at the top to FIRST at the bottom; 2: FIRST at
// the left to SECOND at the right; 3: SECOND at the left to FIRST at the right. The bands are
// as thick as the rectangle allows in whole pixels; the pixels left over take the end colour.
// An empty rectangle draws nothing; a count below 2 fills the rectangle with FIRST.
void FillGradientBands(TPixelCanvas& canvas, const TRect& rect, TColor first, TColor second,
                       int direction, std::uint8_t count);

// a * b / c with a 64-bit product, rounded to the nearest integer, halves away from zero; -1 when
// c is 0.
int MulDiv(int a, int b, int c);

}  // namespace grendix
