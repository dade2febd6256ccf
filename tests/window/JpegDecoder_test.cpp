/*
 * Checks that DecodeJpeg turns each shipped picture into an RGB buffer of its known size, and that
 * input it cannot read, whether empty, foreign, cut short or damaged, yields an empty image with
 * no pixels at all rather than a partial one.
 */
#include "window/JpegDecoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace grendix {
namespace {

// Reads the whole named file under the source tree's resources/pictures folder in binary mode and
// returns its bytes as a string.
std::string ReadPicture(const std::string& name) {
  std::ifstream in(std::string(GRENDIX_SOURCE_DIR) + "/resources/pictures/" + name,
                   std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(JpegDecoder, DecodesTheShippedPicturesAtTheirSizes) {
  struct Case {
    const char* name;
    int width, height;
  };
  for (Case c :
       {Case{"banner.jpg", 743, 89}, Case{"shield.jpg", 300, 300}, Case{"icon.jpg", 256, 256}}) {
    TRgbImage image = DecodeJpeg(ReadPicture(c.name));
    EXPECT_EQ(image.Width, c.width) << c.name;
    EXPECT_EQ(image.Height, c.height) << c.name;
    // Three bytes per pixel, so shield.jpg needs 300 x 300 x 3 = 270000 bytes.
    EXPECT_EQ(image.Pixels.size(), static_cast<size_t>(c.width) * c.height * 3) << c.name;
  }
}

TEST(JpegDecoder, DamagedDataGivesAnEmptyPicture) {
  const std::string good = ReadPicture("shield.jpg");
  ASSERT_GT(good.size(), 1000u);
  std::string flipped = good;
  // Inverts bytes 20 to 399, so the start of the file stays as it was and only the data after it
  // is damaged.
  for (size_t i = 20; i < 400; ++i) flipped[i] = static_cast<char>(~flipped[i]);
  const std::string cases[] = {"", "not a picture at all", good.substr(0, 2),
                               good.substr(0, good.size() / 2), flipped};
  for (const std::string& bytes : cases) {
    TRgbImage image = DecodeJpeg(bytes);
    EXPECT_TRUE(image.Empty()) << "size " << bytes.size();
    EXPECT_TRUE(image.Pixels.empty());
  }
}

}  // namespace
}  // namespace grendix
