/*
 * Checks the whole way from the bytes of a skin file to the bytes of a head picture, and the
 * clamping of the asked size. Test skins are encoded as PNG, rendered, decoded again and compared
 * by pixel; for bytes that can't be decoded the error text is compared.
 */
#include "skins/images/head_render.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/png_pictures.h"
#include "util/image/png_decoder.h"

namespace fernwick::skins::images {
namespace {

using test::Picture;
using test::Rgba;

struct FaceCase {
  Rgba face;
  Rgba hat;
  Rgba head;
};

// One column of the face per case: the blends of the single-precision vectors, the two
// alpha extremes, and faces without a hat pixel over them.
const FaceCase kColumns[8] = {
    {{0, 0, 0, 255}, {255, 255, 255, 128}, {128, 128, 128, 254}},
    {{0, 0, 0, 255}, {255, 255, 255, 200}, {200, 200, 200, 254}},
    {{0, 0, 0, 255}, {255, 255, 255, 64}, {64, 64, 64, 255}},
    {{0, 0, 0, 0}, {10, 20, 30, 128}, {10, 20, 30, 128}},
    {{7, 7, 7, 255}, {1, 2, 3, 0}, {7, 7, 7, 255}},
    {{7, 7, 7, 255}, {1, 2, 3, 255}, {1, 2, 3, 255}},
    {{90, 91, 92, 255}, {0, 0, 0, 0}, {90, 91, 92, 255}},
    {{93, 94, 95, 128}, {0, 0, 0, 0}, {93, 94, 95, 128}},
};

// The hat lies 32 columns right of the face in the same rows. Each column is the same from top to
// bottom, so a head pixel's expected colour depends on x alone.
Picture vector_skin(unsigned height) {
  Picture skin = test::skin_picture(64, height);
  for (unsigned y = 0; y < 8; ++y) {
    for (unsigned x = 0; x < 8; ++x) {
      skin.set(8 + x, 8 + y, kColumns[x].face);
      skin.set(40 + x, 8 + y, kColumns[x].hat);
    }
  }
  return skin;
}

// A render that succeeds gives "(rendered)", which matches none of the expected texts, so a
// missing failure is noticed.
std::string failure_of(const std::function<void()>& render) {
  try {
    render();
  } catch (const util::image::ImageError& error) {
    return error.what();
  }
  return "(rendered)";
}

TEST(RenderHead, ModernAndLegacySkinsGiveTheBlendedFaceInEightPixelBlocks) {
  for (unsigned height : {64u, 32u}) {
    const Picture head = test::read_png_file(render_head(test::png_file(vector_skin(height)), 64));
    ASSERT_EQ(head.width, 64u);
    ASSERT_EQ(head.height, 64u);
    for (unsigned y = 0; y < 64; ++y) {
      for (unsigned x = 0; x < 64; ++x) {
        // At side 64 a face pixel is 8 wide: x 17 falls in column 17 / 8 = 2, the one blended to
        // {64, 64, 64, 255}.
        ASSERT_EQ(head.at(x, y), kColumns[x / 8].head) << height << " at " << x << "," << y;
      }
    }
    const Picture face = test::read_png_file(render_head(test::png_file(vector_skin(height)), 8));
    ASSERT_EQ(face.width, 8u);
    for (unsigned x = 0; x < 8; ++x) EXPECT_EQ(face.at(x, 7), kColumns[x].head);
  }
}

TEST(RenderHead, OtherSkinSizesAndLayouts) {
  // An HD skin, interlaced: the 8×8 square at (8, 8) is still the face.
  const Picture hd = test::read_png_file(
      render_head(test::png_file(test::skin_picture(256, 256), test::PngLayout::kInterlaced), 16));
  // Red and green hold the position in the skin: (0, 0) of the head is (8, 8) there, and at side
  // 16 pixel 15 is 15 / 2 = 7 further on, so 15.
  EXPECT_EQ(hd.at(0, 0), (Rgba{8, 8, 77, 255}));
  EXPECT_EQ(hd.at(15, 15), (Rgba{15, 15, 77, 255}));
  // Narrow: no hat region, the face alone; 12×12: a 4×4 face scaled up.
  Picture narrow = test::skin_picture(32, 32);
  EXPECT_EQ(test::read_png_file(render_head(test::png_file(narrow), 8)).at(3, 3),
            (Rgba{11, 11, 77, 255}));
  const Picture small =
      test::read_png_file(render_head(test::png_file(test::skin_picture(12, 12)), 8));
  EXPECT_EQ(small.at(0, 0), (Rgba{8, 8, 77, 255}));
  // 4 pixels stretched to 8 put pixel 7 at 7.5 * 0.5 = 3.75, so 3, and 8 + 3 = 11.
  EXPECT_EQ(small.at(7, 7), (Rgba{11, 11, 77, 255}));
  // At most 8 pixels wide: nothing of a face, a transparent head.
  const Picture none =
      test::read_png_file(render_head(test::png_file(test::skin_picture(8, 64)), 64));
  EXPECT_EQ(none.at(31, 31), (Rgba{0, 0, 0, 0}));
}

TEST(RenderHead, DamagedOrForeignBytesFailWithTheDecodersText) {
  std::string huge = test::png_file(Picture(1, 1));
  // The width is stored big-endian at bytes 16 to 19, after the 8-byte signature and the chunk's
  // length and type. The header's checksum no longer fits, yet the size is what gets reported.
  huge[17] = 0x7f;  // width 0x007f0001: 8,323,073 pixels
  std::string truncated = test::png_file(test::skin_picture(64, 64));
  // The closing IEND chunk takes 12 bytes, so cutting 30 also removes 18 bytes ahead of it.
  truncated.resize(truncated.size() - 30);
  EXPECT_EQ(failure_of([&] { render_head(huge, 64); }),
            "Format error decoding Png: the image is 8323073×1 pixels, larger than the limit of "
            "4096×4096");
  EXPECT_EQ(failure_of([&] { render_head("GIF89a....", 64); }),
            "The image format could not be determined");
  EXPECT_EQ(failure_of([&] { render_head(truncated, 64); }),
            "Format error decoding Png: unexpected end of file");
}

TEST(EffectiveHeadSize, DefaultsAndClamps) {
  // 0 is a size like any other and rises to 8; just an absent size means 64.
  const struct {
    std::optional<std::uint32_t> asked;
    unsigned side;
  } cases[] = {{std::nullopt, 64}, {0, 8},     {5, 8},        {8, 8},           {100, 100},
               {512, 512},         {513, 512}, {100000, 512}, {UINT32_MAX, 512}};
  for (const auto& c : cases) EXPECT_EQ(effective_head_size(c.asked), c.side);
}

}  // namespace
}  // namespace fernwick::skins::images
