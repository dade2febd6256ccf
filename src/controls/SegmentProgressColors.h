#pragma once

#include "controls/Color.h"

#include <array>
#include <cstdint>

namespace grendix {

enum TSegmentProgressColorSets : std::uint8_t { csOriginal = 0, csBlue = 1, csRed = 2 };

// One colour set of the segmented progress bar. Fill entry k (0-based) paints interior rows
// k + 1 for k < 8, rows 9 to 11 for k = 8 and row k + 3 after that; divider entry r paints
// interior row r + 1, Left in a divider's first column and Right in the column after it.
struct TSegmentProgressColorSet {
  TSegmentProgressColorSets ColorSet;
  std::array<TColor, 14> Fill;
  std::array<TColor, 16> LeftDivider;
  std::array<TColor, 16> RightDivider;
};

// Indexed by TSegmentProgressColorSets.
extern const std::array<TSegmentProgressColorSet, 3> SegmentProgressColors;

}  // namespace grendix
