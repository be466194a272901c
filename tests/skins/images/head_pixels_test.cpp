/*
 * Checks the pixel steps behind a head picture: laying the hat over the face, cutting the face out
 * of the skin and scaling it. The inputs for cropping and for most of the scaling carry their
 * position or index in the colour bytes, so a wrong source pixel shows up as a wrong number.
 */
#include "skins/images/head_pixels.h"

#include <gtest/gtest.h>

namespace fernwick::skins::images {
namespace {

using util::image::DecodedPng;
using util::image::RgbaImage;

TEST(BlendPixel, MatchesTheSinglePrecisionVectorsBitForBit) {
  // Over an opaque face, hat alphas 128 and 200 give 254 while 64 gives 255, so arithmetic that
  // rounds differently fails here. Hat alpha 0 keeps the face with its own alpha 4, and 255
  // replaces it, alpha included.
  const struct {
    Pixel face;
    Pixel hat;
    Pixel blended;
  } cases[] = {
      {{0, 0, 0, 255}, {255, 255, 255, 128}, {128, 128, 128, 254}},
      {{0, 0, 0, 255}, {255, 255, 255, 200}, {200, 200, 200, 254}},
      {{0, 0, 0, 255}, {255, 255, 255, 64}, {64, 64, 64, 255}},
      {{0, 0, 0, 0}, {10, 20, 30, 128}, {10, 20, 30, 128}},
      {{1, 2, 3, 4}, {9, 9, 9, 0}, {1, 2, 3, 4}},
      {{1, 2, 3, 4}, {9, 8, 7, 255}, {9, 8, 7, 255}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(blend_pixel(c.face, c.hat), c.blended)
        << "hat alpha " << int(c.hat[3]) << " over face alpha " << int(c.face[3]);
  }
}

// Keeps at most kHeadRows rows of pixels while still reporting the full height. Red is x and green
// is y; columns from 40 on are transparent, so the hat changes nothing in the face.
DecodedPng skin_rows(unsigned width, unsigned height) {
  DecodedPng skin{width, height, {width, std::min(height, kHeadRows), {}}};
  for (unsigned y = 0; y < skin.top.height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      const bool hat = x >= 40;
      skin.top.rgba.insert(skin.top.rgba.end(),
                           {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0,
                            static_cast<std::uint8_t>(hat ? 0 : 255)});
    }
  }
  return skin;
}

// Both rectangles are clamped to the picture: narrow skins lose the hat, small ones shrink
// the face or empty it.
TEST(BlendedFace, CropsClampedRectangles) {
  // The face begins at 8 and is 8 long, so width 12 leaves 12 - 8 = 4 columns and width 8 leaves
  // none.
  const struct {
    unsigned width;
    unsigned height;
    unsigned face_width;
    unsigned face_height;
  } cases[] = {{64, 64, 8, 8}, {64, 32, 8, 8}, {32, 32, 8, 8}, {12, 12, 4, 4},
               {8, 64, 0, 8},  {64, 8, 8, 0},  {1, 1, 0, 0}};
  for (const auto& c : cases) {
    const RgbaImage face = blended_face(skin_rows(c.width, c.height));
    EXPECT_EQ(face.width, c.face_width) << c.width << "x" << c.height;
    EXPECT_EQ(face.height, c.face_height) << c.width << "x" << c.height;
    if (face.width > 0 && face.height > 0) {
      EXPECT_EQ(face.rgba[0], 8);  // the face starts at (8, 8)
      EXPECT_EQ(face.rgba[1], 8);
      EXPECT_EQ(face.rgba[3], 255);
    }
  }
}

TEST(ScaleNearest, CopiesTheNearestFacePixel) {
  RgbaImage face{8, 8, {}};
  for (std::uint8_t i = 0; i < 64; ++i) face.rgba.insert(face.rgba.end(), {i, 0, 0, 255});
  EXPECT_EQ(scale_nearest(face, 8).rgba, face.rgba);
  const RgbaImage big = scale_nearest(face, 64);
  for (unsigned y = 0; y < 64; ++y) {
    for (unsigned x = 0; x < 64; ++x) {
      // Each face pixel fills an 8×8 block: x 17, y 9 gives 1 * 8 + 2 = 10, the index stored in
      // red.
      ASSERT_EQ(big.rgba[(y * 64 + x) * 4], (y / 8) * 8 + x / 8) << x << "," << y;
    }
  }
  // 8 to 100: ratio 0.08 in single precision; pixel 99 lands on (99.5 * 0.08) = 7.96 -> 7.
  const RgbaImage odd = scale_nearest(face, 100);
  EXPECT_EQ(odd.rgba[(0 * 100 + 99) * 4], 7);
  EXPECT_EQ(odd.rgba[(0 * 100 + 12) * 4], 1);  // 12.5 * 0.08 rounds to exactly 1
  EXPECT_EQ(odd.rgba[(0 * 100 + 6) * 4], 0);   // 6.5 * 0.08 = 0.52 -> 0
  const RgbaImage four{4, 4, std::vector<std::uint8_t>(64, 9)};
  EXPECT_EQ(scale_nearest(four, 8).rgba, std::vector<std::uint8_t>(256, 9));
  // With no pixel to copy, the result still has its full 16×16 size, all transparent.
  const RgbaImage empty = scale_nearest(RgbaImage{0, 8, {}}, 16);
  EXPECT_EQ(empty.rgba, std::vector<std::uint8_t>(16 * 16 * 4, 0));
}

}  // namespace
}  // namespace fernwick::skins::images
