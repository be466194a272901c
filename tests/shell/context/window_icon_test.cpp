#include "shell/context/window_icon.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fernwick::shell::context {
namespace {

const std::uint8_t* pixel(const WindowIcon& icon, unsigned x, unsigned y) {
  return &icon.rgba[(std::size_t{y} * icon.width + x) * 4];
}

// Whether the window icon's pixel and its eight neighbours are one colour: its cell lies wholly
// inside one part of the picture, where any drawing of the same picture shows that colour.
bool inside_one_area(const WindowIcon& icon, unsigned x, unsigned y) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const std::uint8_t* a = pixel(icon, x, y);
      const std::uint8_t* b = pixel(icon, x + dx, y + dy);
      for (int c = 0; c < 4; ++c) {
        if (std::abs(a[c] - b[c]) > 2) return false;
      }
    }
  }
  return true;
}

TEST(WindowIcon, TheIconFilesAtEverySideShowTheWindowsPicture) {
  const WindowIcon window = default_window_icon();
  ASSERT_EQ(window.rgba.size(), 32u * 32 * 4);
  EXPECT_EQ(draw_application_icon(32).rgba, window.rgba);
  for (const unsigned side : {128u, 256u, 512u}) {
    SCOPED_TRACE(side);
    const WindowIcon icon = draw_application_icon(side);
    ASSERT_EQ(icon.width, side);
    ASSERT_EQ(icon.height, side);
    ASSERT_EQ(icon.rgba.size(), std::size_t{side} * side * 4);
    const unsigned scale = side / 32;
    std::size_t compared = 0, differing = 0;
    for (unsigned y = 1; y < 31; ++y) {
      for (unsigned x = 1; x < 31; ++x) {
        if (!inside_one_area(window, x, y)) continue;
        ++compared;
        const std::uint8_t* small = pixel(window, x, y);
        const std::uint8_t* large = pixel(icon, x * scale + scale / 2, y * scale + scale / 2);
        for (int c = 0; c < 4; ++c) {
          if (std::abs(small[c] - large[c]) > 3) {
            ++differing;
            break;
          }
        }
      }
    }
    EXPECT_GT(compared, 400u);
    EXPECT_EQ(differing, 0u);
    // The rounded corners stay clear; the edges between the areas are blended, not stepped.
    EXPECT_EQ(pixel(icon, 0, 0)[3], 0);
    EXPECT_EQ(pixel(icon, side - 1, side - 1)[3], 0);
    std::size_t blended = 0;
    for (std::size_t i = 3; i < icon.rgba.size(); i += 4) {
      if (icon.rgba[i] != 0 && icon.rgba[i] != 255) ++blended;
    }
    EXPECT_GT(blended, 0u);
  }
}

}  // namespace
}  // namespace fernwick::shell::context
