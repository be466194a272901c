/*
 * Draws each built-in icon and reads the bytes back as a picture reader would, so that the drawing
 * has to match the format its name promises and the size its entry declares. PNG icons go through
 * libpng's simplified reader; the others are taken as GIFs, with the size read from the header and
 * the frames counted block by block. A last test compares whole drawings with each other.
 */
#include "installations/icons/builtin_icons.h"

#include <png.h>

#include <set>

#include <gtest/gtest.h>

#include "installations/icons/gif_bytes.h"

namespace fernwick::installations::icons {
namespace {

using test::u16le;

// Walks the blocks of a GIF file and counts its frames; fails the test on a malformed block.
unsigned gif_frames(const std::string& gif) {
  // The signature takes 6 bytes, the screen descriptor 7 and a global palette of 256 RGB colours
  // 768, so the first block is at 781.
  std::size_t at = 13 + 256 * 3;
  unsigned frames = 0;
  // A sub-block is a length byte and that many bytes, so a length of 5 moves on by 6. A zero
  // length ends the chain and is stepped over as well.
  auto skip_sub_blocks = [&] {
    while (at < gif.size() && gif[at] != 0) at += 1 + static_cast<unsigned char>(gif[at]);
    ++at;
  };
  while (at < gif.size()) {
    const char block = gif[at];
    // The trailer has to be the last byte; anything after it gives 0, which fails the caller's
    // check for more than one frame.
    if (block == ';') return at + 1 == gif.size() ? frames : 0;
    if (block == '!') {
      at += 2;
      skip_sub_blocks();
    } else if (block == ',') {
      // Zero flags also mean that no local palette lies before the code size, which the fixed step
      // below relies on.
      EXPECT_EQ(gif[at + 9], '\0') << "frames use the global palette";
      at += 10 + 1;  // descriptor, then the minimum code size
      skip_sub_blocks();
      ++frames;
    } else {
      ADD_FAILURE() << "unknown GIF block " << int(block) << " at " << at;
      return 0;
    }
  }
  return 0;
}

TEST(BuiltinIcons, EveryIconHasItsFormatAndSize) {
  std::set<std::string> names;
  for (const BuiltinIcon& icon : builtin_icons()) names.insert(std::string(icon.name));
  ASSERT_EQ(names.size(), 47u);
  EXPECT_TRUE(std::is_sorted(builtin_icons().begin(), builtin_icons().end(),
                             [](auto& a, auto& b) { return a.name < b.name; }));

  for (const BuiltinIcon& icon : builtin_icons()) {
    const std::string bytes = draw_builtin_icon(icon);
    if (icon.name.ends_with(".png")) {
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
          << icon.name;
      EXPECT_EQ(image.width, icon.width) << icon.name;
      EXPECT_EQ(image.height, icon.height) << icon.name;
      EXPECT_EQ(image.format, PNG_FORMAT_RGBA) << icon.name;
      std::string rgba(PNG_IMAGE_SIZE(image), '\0');
      EXPECT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) << icon.name;
    } else {
      ASSERT_EQ(bytes.substr(0, 6), "GIF89a") << icon.name;
      EXPECT_EQ(u16le(bytes, 6), icon.width) << icon.name;
      EXPECT_EQ(u16le(bytes, 8), icon.height) << icon.name;
      EXPECT_GT(gif_frames(bytes), 1u) << icon.name << " is animated";
    }
  }
}

TEST(BuiltinIcons, DrawingIsRepeatableAndIconsDiffer) {
  const auto icons = builtin_icons();
  EXPECT_EQ(draw_builtin_icon(icons[1]), draw_builtin_icon(icons[1]));
  EXPECT_NE(draw_builtin_icon(icons[1]), draw_builtin_icon(icons[2]));
}

}  // namespace
}  // namespace fernwick::installations::icons
