/*
 * Encodes a small RGBA image, checks the signature and header fields, and reads the pixels back
 * with the test support reader.
 */
#include "util/image/png_encoder.h"

#include <gtest/gtest.h>

#include "support/png_pictures.h"

namespace fernwick::util::image {
namespace {

TEST(EncodePng, WritesEightBitRgbaThatReadsBackUnchanged) {
  RgbaImage image{3, 2, {}};
  // 3 * 2 pixels of 4 channels make 24 bytes, valued 0 to 230, all different.
  for (std::uint8_t i = 0; i < 24; ++i) image.rgba.push_back(static_cast<std::uint8_t>(i * 10));
  const std::string file = encode_png(image);
  ASSERT_TRUE(file.starts_with("\x89PNG\r\n\x1a\n"));
  EXPECT_EQ(file[24], 8);  // bit depth
  EXPECT_EQ(file[25], 6);  // colour type RGBA
  const test::Picture back = test::read_png_file(file);
  EXPECT_EQ(back.width, 3u);
  EXPECT_EQ(back.height, 2u);
  EXPECT_EQ(back.rgba, image.rgba);
}

}  // namespace
}  // namespace fernwick::util::image
