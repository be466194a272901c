/*
 * Decodes PNG files built in memory and compares pixels, sizes and error messages. The picture
 * from sample is the reference for the pixel checks, and text_of turns a thrown ImageError into a
 * string, so that failures can be compared by their whole text.
 */
#include "util/image/png_decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/png_pictures.h"

namespace fernwick::util::image {
namespace {

using test::Picture;
using test::PngLayout;

// Every pixel differs: red tells the column (0 to 160) and green the row (0 to 120), so a shifted
// or swapped pixel shows. Column 1 is fully transparent, which reveals whether a layout keeps
// alpha.
Picture sample() {
  Picture picture(5, 3);
  for (unsigned y = 0; y < 3; ++y) {
    for (unsigned x = 0; x < 5; ++x) {
      picture.set(x, y,
                  {static_cast<std::uint8_t>(40 * x), static_cast<std::uint8_t>(60 * y), 9,
                   static_cast<std::uint8_t>(x == 1 ? 0 : 255)});
    }
  }
  return picture;
}

std::string text_of(const std::function<void()>& decode) {
  try {
    decode();
  } catch (const ImageError& error) {
    return error.what();
  }
  // Marks a decoding that did not throw, so that it cannot pass for an error message.
  return "(decoded)";
}

// Every layout a skin file may come in reads as the same 8-bit RGBA pixels.
TEST(DecodePng, EveryLayoutBecomesEightBitRgba) {
  const Picture picture = sample();
  struct Case {
    PngLayout layout;
    bool keeps_alpha;
    bool gray;
  };
  for (const Case c :
       {Case{PngLayout::kRgba, true, false}, Case{PngLayout::kRgb, false, false},
        Case{PngLayout::kGray, false, true}, Case{PngLayout::kRgba16, true, false},
        Case{PngLayout::kPalette, true, false}, Case{PngLayout::kInterlaced, true, false}}) {
    const auto decoded = decode_png(test::png_file(picture, c.layout));
    ASSERT_EQ(decoded.width, 5u);
    ASSERT_EQ(decoded.height, 3u);
    ASSERT_EQ(decoded.top.height, 3u);
    for (unsigned y = 0; y < 3; ++y) {
      for (unsigned x = 0; x < 5; ++x) {
        test::Rgba want = picture.at(x, y);
        // The gray layout is expected to carry the red channel, so a pixel at x = 3 reads as 120,
        // 120, 120.
        if (c.gray) want = {want[0], want[0], want[0], want[3]};
        if (!c.keeps_alpha) want[3] = 255;
        // Rows are packed without padding: pixel (1, 2) starts at byte (2 * 5 + 1) * 4 = 44.
        const std::uint8_t* got = &decoded.top.rgba[(y * 5 + x) * 4];
        EXPECT_EQ((test::Rgba{got[0], got[1], got[2], got[3]}), want)
            << static_cast<int>(c.layout) << " at " << x << "," << y;
      }
    }
  }
}

TEST(DecodePng, KeepsOnlyTheRowsAskedForButReadsTheWholePicture) {
  Picture tall = sample();
  const std::string file = test::png_file(tall, PngLayout::kInterlaced);
  const auto top = decode_png(file, {.keep_rows = 2});
  EXPECT_EQ(top.height, 3u);
  EXPECT_EQ(top.top.height, 2u);
  EXPECT_EQ(top.top.rgba.size(), 5u * 2 * 4);
  // Green of the last kept pixel, (4, 1), is byte 37 of 40 and holds 60 * 1.
  EXPECT_EQ(top.top.rgba[(1 * 5 + 4) * 4 + 1], 60);
  // Damage in a row that is not kept still fails the decoding.
  std::string damaged = test::png_file(tall);
  // The closing IEND chunk takes 12 bytes, so cutting 20 also reaches 8 bytes into the chunk
  // before it.
  damaged.resize(damaged.size() - 20);
  EXPECT_NE(text_of([&] { decode_png(damaged, {.keep_rows = 0}); }), "(decoded)");
}

// A few bytes that declare a huge picture are refused from the header, before libpng
// allocates anything; other damage fails with the decoder's reason.
TEST(DecodePng, RefusesWhatIsNotAWholePngWithinTheLimits) {
  std::string huge = test::png_file(Picture(1, 1));
  const char side[4] = {0, 1, static_cast<char>(0x86), static_cast<char>(0xa0)};  // 100000
  // After the 8-byte signature and the 8 bytes of chunk length and type, the width is at byte 16
  // and the height at byte 20, both big-endian. The header's checksum no longer matches after
  // this, yet the size message is expected, so the limit must be checked before a checksum error
  // can be raised.
  huge.replace(16, 4, side, 4);
  huge.replace(20, 4, side, 4);
  std::string truncated = test::png_file(sample());
  truncated.resize(truncated.size() / 2);
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {huge,
       "Format error decoding Png: the image is 100000×100000 pixels, larger than the limit of "
       "4096×4096"},
      {std::string("\xff\xd8\xff\xe0\x00\x10JFIF", 10), "The image format could not be determined"},
      {std::string(kPngSignature), "Format error decoding Png: unexpected end of file"},
      {truncated, "Format error decoding Png: unexpected end of file"},
      {"", "The image format could not be determined"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_of([&] { decode_png(c.bytes); }), c.text);
  // One side over the limit is enough: 65 exceeds 64 although the height is 2.
  EXPECT_EQ(text_of([&] { decode_png(test::png_file(Picture(65, 2)), {.max_side = 64}); }),
            "Format error decoding Png: the image is 65×2 pixels, larger than the limit of 64×64");
}

}  // namespace
}  // namespace fernwick::util::image
