/*
 * Tests FillGradientBands and MulDiv. Each band case paints a 12 x 10 image with a sentinel
 * colour, fills one rectangle, then checks every pixel: outside the rectangle it must still be the
 * sentinel, inside it must match the expected colour of its row or column. MulDiv is checked for
 * rounding halves away from zero, for a product too big for int and for a zero divisor.
 */
#include "support/TestApplication.h"

#include "controls/GradientBands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace grendix {
namespace {

// Background colour; any pixel still holding it after the fill was not written.
constexpr TColor Sentinel = 0x123456;

struct TBandCase {
  std::string Name;
  TRect Rect;
  TColor First, Second;
  int Direction;
  int Count;
  // Colour of each row (directions 0, 1) or column (2, 3) of the rectangle, first to last.
  std::vector<TColor> Expected;
};

TEST(FillGradientBandsTest, BandsStayInsideTheRectangle) {
  test::EnsureApplication();
  // In the first case the rectangle spans rows 3 to 7, so two bands over five rows give rows 3 and
  // 4 the first colour and rows 5 to 7 the second.
  const std::vector<TBandCase> cases = {
      {"two bands over five rows: the odd row takes the second colour",
       {2, 3, 6, 8},
       0x0000FF,
       0x00FF00,
       0,
       2,
       {0x0000FF, 0x0000FF, 0x00FF00, 0x00FF00, 0x00FF00}},
      {"direction 1 starts with the second colour",
       {2, 3, 6, 7},
       0x0000FF,
       0x00FF00,
       1,
       2,
       {0x00FF00, 0x00FF00, 0x0000FF, 0x0000FF}},
      {"count 1 fills with the first colour",
       {1, 1, 9, 4},
       0xABCDEF,
       0x000000,
       0,
       1,
       {0xABCDEF, 0xABCDEF, 0xABCDEF}},
      {"count 0 fills with the first colour",
       {1, 1, 9, 4},
       0xABCDEF,
       0x000000,
       2,
       0,
       std::vector<TColor>(8, 0xABCDEF)},
      {"middle band rounds half away from zero, rising",
       {0, 0, 7, 2},
       0x000000,
       0x030303,
       2,
       3,
       {0x000000, 0x000000, 0x020202, 0x020202, 0x030303, 0x030303, 0x030303}},
      {"middle band rounds half away from zero, falling",
       {0, 0, 7, 2},
       0x030303,
       0x000000,
       2,
       3,
       {0x030303, 0x030303, 0x010101, 0x010101, 0x000000, 0x000000, 0x000000}},
      {"direction 3 runs from the second colour at the left",
       {1, 0, 5, 3},
       0x0000FF,
       0xFF0000,
       3,
       2,
       {0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF}},
      {"count above the extent gives one band per pixel",
       {0, 0, 10, 3},
       0x000000,
       0x000003,
       0,
       255,
       {0x000000, 0x000002, 0x000003}},
      {"one pixel high: no whole band, the rest takes the end colour",
       {0, 5, 10, 6},
       0x0000FF,
       0x00FF00,
       0,
       8,
       {0x00FF00}},
      {"empty rectangle draws nothing", {4, 4, 4, 9}, 0x0000FF, 0x00FF00, 0, 5, {}},
  };
  for (const TBandCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QImage image(12, 10, QImage::Format_RGB32);
    TPixelCanvas canvas(image);
    canvas.FillRect({0, 0, 12, 10}, Sentinel);
    // Count is kept as int in the table and narrowed to an 8-bit band count; 255 is the largest
    // count the cases use.
    FillGradientBands(canvas, c.Rect, c.First, c.Second, c.Direction,
                      static_cast<std::uint8_t>(c.Count));
    // Directions 0 and 1 change colour by row, 2 and 3 by column, so Expected is indexed by the
    // offset from Top or from Left.
    const bool vertical = c.Direction <= 1;
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 12; ++x) {
        const bool inside =
            x >= c.Rect.Left && x < c.Rect.Right && y >= c.Rect.Top && y < c.Rect.Bottom;
        const TColor expected =
            !inside ? Sentinel : c.Expected[vertical ? y - c.Rect.Top : x - c.Rect.Left];
        ASSERT_EQ(canvas.Pixel(x, y), expected) << "x=" << x << " y=" << y;
      }
    }
  }
}

// For example 1 * 3 / 2 = 1.5 rounds to 2 and -96 / 7 = -13.71 to -14. 100000 * 100000 needs 64
// bits before the division. A zero divisor yields -1.
TEST(MulDivTest, RoundsHalvesAwayFromZeroWithA64BitProduct) {
  struct TCase {
    int A, B, C, Expected;
  };
  for (const TCase& c : std::vector<TCase>{{1, 3, 2, 2},
                                           {1, -3, 2, -2},
                                           {-1, -3, 2, 2},
                                           {1, 3, -2, -2},
                                           {2, -48, 7, -14},
                                           {1, 7, 3, 2},
                                           {100000, 100000, 100000, 100000},
                                           {5, 7, 0, -1}})
    EXPECT_EQ(MulDiv(c.A, c.B, c.C), c.Expected) << c.A << "*" << c.B << "/" << c.C;
}

}  // namespace
}  // namespace grendix
